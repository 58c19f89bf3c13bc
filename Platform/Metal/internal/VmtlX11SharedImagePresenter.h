// Shows a layer's finished images in an X11 window through the X server's
// shared-memory images (MIT-SHM), the cheapest way a software renderer has
// to reach a window: the pixels go into a segment the server maps as well,
// and a put request of a few bytes tells it to copy them into the window.
//
// The presenter has an X connection of its own (so that the server's
// completion events come to it and to no one else) and two segments used in
// turn. A segment is busy from its put request until the server's
// completion event for it; a present waits only when the segment it is to
// fill is still busy, so the server never reads a segment while it is
// written and there is no round trip per frame. Segments are made with
// IPC_PRIVATE and mode 0600, attached by the server (checked, a round trip
// when a segment is made or grows), and removed at once: they vanish with
// the presenter or its connection.
//
// A layer whose device copies its images straight into shared memory uses
// one segment per drawable instead (slotSegment, presentSlot), and the
// presenter copies nothing.
//
// One thread at a time uses a presenter (the layer takes segments on the
// thread that commits a frame and presents from the device's completion
// thread, one at a time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace vmtl {

class X11SharedImagePresenter {
public:
    // Connects to the display (null: the one $DISPLAY names) and checks that
    // the window can take shared images and needs them: the server offers
    // MIT-SHM but not DRI3 (with which the swapchain is the better road), can
    // attach a segment of this process (not so for a remote display), and
    // the window's visual is true colour with 32-bit pixels, blue in the
    // lowest byte. Null, with the reason in *failure, otherwise.
    static std::unique_ptr<X11SharedImagePresenter> open(const char* displayName, uint32_t window,
                                                         std::string* failure);
    ~X11SharedImagePresenter();
    X11SharedImagePresenter(const X11SharedImagePresenter&) = delete;
    X11SharedImagePresenter& operator=(const X11SharedImagePresenter&) = delete;

    // Copies width x height pixels (rows bytesPerRow apart, BGRA8 or, with
    // redFirst, RGBA8) into the next segment and asks the server to put them
    // into the window's top left corner. False, with *failure, when the
    // connection broke or no segment of that size can be made.
    bool present(const uint8_t* pixels, size_t bytesPerRow, uint32_t width, uint32_t height, bool redFirst,
                 std::string* failure);

    // A layer whose images the graphics processor can copy straight into
    // shared memory gives each of its drawables a segment of its own
    // instead, and nothing is copied on the processor: slotSegment answers
    // the slot's segment, at least `bytes` long in whole `alignment`s (its
    // length in *length), made or grown as needed, once the server has read
    // what the slot showed last; a segment that grows moves, so what was
    // placed in the old one must be let go first. Null, with *failure, when
    // no segment can be made. presentSlot then asks the server to put the
    // slot's width x height BGRA pixels (rows width x 4 bytes apart) into
    // the window's top left corner.
    uint8_t* slotSegment(size_t slot, size_t bytes, size_t alignment, size_t* length, std::string* failure);
    bool presentSlot(size_t slot, uint32_t width, uint32_t height, std::string* failure);

    // Waits until the server has read every segment (tests: the window then
    // shows the last present).
    void finish();

private:
    struct Segment {
        uint32_t id = 0; // the server's name, an X resource
        int shmid = -1;
        uint8_t* memory = nullptr;
        size_t size = 0;
        bool busy = false;
        uint32_t putSequence = 0;
    };

    X11SharedImagePresenter() = default;
    template <typename Action> void forEachSegment(Action action)
    {
        for (Segment& segment : m_segments)
            action(segment);
        for (Segment& segment : m_slotSegments)
            action(segment);
    }
    bool putSegment(Segment& segment, uint32_t width, uint32_t height, std::string* failure);
    bool makeSegment(Segment& segment, size_t size, std::string* failure);
    void dropSegment(Segment& segment);
    // Takes the events that arrived; with wait, blocks for one first. False
    // when the connection broke.
    bool collectEvents(bool wait);
    // collectEvents without waiting, then with waiting while the server
    // still reads the segment (none: no wait); false, with the failure
    // said, once the connection broke.
    bool collectEventsUntilRead(Segment* segment, std::string* failure);
    void handleEvent(const uint8_t* event);

    xcb_connection_t* m_connection = nullptr;
    uint32_t m_window = 0;
    uint32_t m_gc = 0;
    uint8_t m_depth = 0;
    uint8_t m_completionEvent = 0;
    Segment m_segments[2];
    std::vector<Segment> m_slotSegments;
    size_t m_next = 0;
    bool m_loggedError = false;
};

} // namespace vmtl
