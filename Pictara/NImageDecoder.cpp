/*
 * Asks the class factory how many decoders it has, makes them one by one and hands each the same
 * data and bitmap until one succeeds. Decoders that do not use platform services are set aside
 * during the first pass, already made, and run in a second.
 */
#include "NImageDecoder.h"

#include <vector>

#include "NClassFactory.h"
#include "NClassFactoryTable.h"

NResult NImageDecoder::decodeImage(NData* data, NBitmap* bitmap)
{
    if (!data || !bitmap)
        return NResultFail;
    NSmartPtr<NClassFactory> factory = NClassFactory::classFactory();
    uint64_t count = factory->countByName(true, NImageDecoder_className);
    NResult result = NResultFail;
    std::vector<NSmartPtr<NImageDecoder>> later;
    for (uint64_t mode = 0; mode < count; ++mode) {
        NSmartPtr<NObject> made = factory->instanceByName(true, NImageDecoder_className, int64_t(mode));
        NSmartPtr<NImageDecoder> decoder(NQueryClass<NImageDecoder>(made.get()));
        // A mode that yields no NImageDecoder is skipped and leaves result unchanged.
        if (!decoder)
            continue;
        if (!decoder->isPlatformDecoder()) {
            later.push_back(decoder);
            continue;
        }
        result = decoder->decodeImageInternal(data, bitmap);
        if (result == NResultOK)
            return NResultOK;
    }
    for (const NSmartPtr<NImageDecoder>& decoder : later) {
        result = decoder->decodeImageInternal(data, bitmap);
        if (result == NResultOK)
            return NResultOK;
    }
    return result;
}
