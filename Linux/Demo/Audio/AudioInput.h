// Where the capturer's samples come from: mono 32-bit float samples at the
// capturer's rate, read in blocking calls on the capturer's queue.
//
// The capturer opens and closes an input on the thread that sets it up,
// arms it before each capture and disarms it when the capture stops; reads
// run on the capture queue alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "NResult.h"

namespace demo {

class AudioInput {
public:
    virtual ~AudioInput() = default;

    // Opens the default input for that many samples a second: NResultOK, or
    // NResultNotFound when there is no device (or no sound server), or
    // another code when the device is there but refuses.
    virtual NResult open(int64_t sampleRate) = 0;
    virtual void close() = 0;
    // Arms the input: reads wait for samples again.
    virtual void startReading() = 0;
    // Disarms it: a read under way returns soon and every read until the
    // next startReading answers NResultCancelled.
    virtual void stopReading() = 0;
    // Waits for samples and writes up to `capacity` of them: NResultOK with
    // `count` set (at least one sample), NResultCancelled after
    // stopReading, NResultEOF when the input has ended, or another code
    // when reading failed.
    virtual NResult read(float* samples, size_t capacity, size_t* count) = 0;
};

} // namespace demo
