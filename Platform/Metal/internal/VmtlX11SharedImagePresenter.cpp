/*
 * Shows images in an X11 window through memory shared with the X server (MIT-SHM). After open()
 * has found the server and window suitable, a caller either hands pixels to present(), which
 * copies them into two segments in turn, or fills the memory from slotSegment() itself and shows
 * it with presentSlot(). Each put marks its segment busy until the server's completion event or
 * error, read by collectEvents(), clears the mark. A busy segment is still being read, so the code
 * waits before it refills, replaces or detaches one.
 */
#include "VmtlX11SharedImagePresenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "VmtlError.h"

namespace vmtl {

namespace {

// The visual of a window, looked up in the connection's setup.
const xcb_visualtype_t* x11VisualOf(const xcb_setup_t* setup, xcb_visualid_t id)
{
    // The visuals are nested by screen and depth, so all three levels are walked. The result
    // points into the connection's setup data and lives only as long as the connection.
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen))
        for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem;
             xcb_depth_next(&depth))
            for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
                 xcb_visualtype_next(&visual))
                if (visual.data->visual_id == id)
                    return visual.data;
    return nullptr;
}

// Storage size is not the depth: a window of depth 24 commonly stores 32 bits a pixel. Zero means
// the server lists no format for the depth.
uint8_t x11BitsPerPixel(const xcb_setup_t* setup, uint8_t depth)
{
    for (xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
        if (format.data->depth == depth)
            return format.data->bits_per_pixel;
    return 0;
}

} // namespace

// Returns null, with the reason in failure when that is given, as soon as one condition is not
// met. The half-built presenter is then destroyed, and its destructor releases whatever was
// already made.
std::unique_ptr<X11SharedImagePresenter> X11SharedImagePresenter::open(const char* displayName, uint32_t window,
                                                                       std::string* failure)
{
    std::unique_ptr<X11SharedImagePresenter> presenter(new X11SharedImagePresenter);
    auto fail = [&](const std::string& reason) {
        if (failure)
            *failure = reason;
        return nullptr;
    };
    presenter->m_window = window;
    presenter->m_connection = xcb_connect(displayName, nullptr);
    xcb_connection_t* connection = presenter->m_connection;
    // xcb_connect returns an object even when it fails, so the error has to be asked for; that
    // object still needs xcb_disconnect.
    if (xcb_connection_has_error(connection))
        return fail(std::string("cannot connect to the X display ") + (displayName ? displayName : "of $DISPLAY"));

    // A server with DRI3 lets the Vulkan driver's own swapchain hand it
    // buffers without copying them through the socket (with a graphics card,
    // without reading them back at all): that swapchain is the better road.
    static const char kDri3[] = "DRI3";
    xcb_query_extension_cookie_t dri3Cookie = xcb_query_extension(connection, sizeof kDri3 - 1, kDri3);
    xcb_query_extension_reply_t* dri3 = xcb_query_extension_reply(connection, dri3Cookie, nullptr);
    bool hasDri3 = dri3 && dri3->present;
    free(dri3);
    if (hasDri3)
        return fail("the X server offers DRI3, through which the swapchain presents without copies");
    // This reply belongs to the connection's cache and must not be freed, unlike the DRI3 reply
    // above.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!extension || !extension->present)
        return fail("the X server offers no shared-memory images (MIT-SHM)");
    // The server assigns extension event numbers at run time, so the completion event's number is
    // known only from here on.
    presenter->m_completionEvent = uint8_t(extension->first_event + XCB_SHM_COMPLETION);

    // Both requests go out before either reply is awaited, which costs one round trip instead of
    // two.
    xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(connection, window);
    xcb_get_window_attributes_cookie_t attributesCookie = xcb_get_window_attributes(connection, window);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, geometryCookie, nullptr);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, attributesCookie, nullptr);
    // A window that does not exist gives null replies, which turn into depth 0 and visual 0.
    uint8_t depth = geometry ? geometry->depth : 0;
    xcb_visualid_t visualId = attributes ? attributes->visual : 0;
    free(geometry);
    free(attributes);
    if (!depth)
        return fail("no X window " + std::to_string(window));
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_visualtype_t* visual = x11VisualOf(setup, visualId);
    // With the low byte first, these masks put blue in byte 0, green in byte 1 and red in byte 2,
    // the layout present() writes.
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || visual->red_mask != 0xff0000
        || visual->green_mask != 0xff00 || visual->blue_mask != 0xff || x11BitsPerPixel(setup, depth) != 32
        || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return fail("the X window's visual does not take 32-bit BGRA pixels");
    presenter->m_depth = depth;

    // A first small segment shows whether the server can map this
    // process's memory at all.
    if (!presenter->makeSegment(presenter->m_segments[0], 4096, failure))
        return nullptr;

    presenter->m_gc = xcb_generate_id(connection);
    uint32_t noExposures = 0;
    xcb_create_gc(connection, presenter->m_gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    xcb_flush(connection);
    return presenter;
}

// The segments go first: dropping one may wait for events and sends a detach, and both need the
// open connection.
X11SharedImagePresenter::~X11SharedImagePresenter()
{
    if (!m_connection)
        return;
    forEachSegment([this](Segment& segment) { dropSegment(segment); });
    if (m_gc)
        xcb_free_gc(m_connection, m_gc);
    xcb_disconnect(m_connection);
}

// Replaces the segment with a new one of the given size, so pointers to the old memory become
// invalid. The fields are filled in only at the end; after a failure the segment stays empty.
bool X11SharedImagePresenter::makeSegment(Segment& segment, size_t size, std::string* failure)
{
    dropSegment(segment);
    int shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shmid < 0) {
        if (failure)
            *failure = "cannot make a shared-memory segment of " + std::to_string(size) + " bytes: " + strerror(errno);
        return false;
    }
    void* memory = shmat(shmid, nullptr, 0);
    // shmat reports failure as -1, not as null.
    if (memory == reinterpret_cast<void*>(-1)) {
        if (failure)
            *failure = std::string("cannot map a shared-memory segment: ") + strerror(errno);
        // Without removal the segment would outlive the process, since System V shared memory is
        // not freed on exit.
        shmctl(shmid, IPC_RMID, nullptr);
        return false;
    }
    uint32_t id = xcb_generate_id(m_connection);
    // The check waits for the server's answer, so the removal below cannot come before the server
    // has tried to attach. The last argument, 1, asks for a read-only mapping.
    xcb_generic_error_t* error =
        xcb_request_check(m_connection, xcb_shm_attach_checked(m_connection, id, uint32_t(shmid), 1));
    // Both sides have it mapped (or the server never will): the segment
    // goes as soon as both let it go.
    shmctl(shmid, IPC_RMID, nullptr);
    // On a broken connection the check may return no error, so the connection is asked as well.
    if (error || xcb_connection_has_error(m_connection)) {
        free(error);
        shmdt(memory);
        if (failure)
            *failure = "the X server cannot attach this process's shared memory (a remote display?)";
        return false;
    }
    segment.id = id;
    segment.shmid = shmid;
    segment.memory = static_cast<uint8_t*>(memory);
    segment.size = size;
    segment.busy = false;
    return true;
}

// Waits until the server has read the segment, then releases it on both sides. A broken connection
// ends the wait, because collectEvents() then clears every busy mark.
void X11SharedImagePresenter::dropSegment(Segment& segment)
{
    if (!segment.memory)
        return;
    while (segment.busy && collectEvents(true)) {}
    xcb_shm_detach(m_connection, segment.id);
    xcb_flush(m_connection);
    shmdt(segment.memory);
    segment = Segment();
}

// Handles the events that have arrived; with wait set it first blocks until there is one. Wait
// only while a put is outstanding, or nothing may ever come. False means the connection is broken.
bool X11SharedImagePresenter::collectEvents(bool wait)
{
    xcb_generic_event_t* event = wait ? xcb_wait_for_event(m_connection) : xcb_poll_for_event(m_connection);
    if (!event && xcb_connection_has_error(m_connection)) {
        // Nothing will come back: no segment is read any more.
        forEachSegment([](Segment& segment) { segment.busy = false; });
        return false;
    }
    while (event) {
        handleEvent(reinterpret_cast<const uint8_t*>(event));
        free(event);
        event = xcb_poll_for_event(m_connection);
    }
    return true;
}

void X11SharedImagePresenter::handleEvent(const uint8_t* bytes)
{
    const auto* event = reinterpret_cast<const xcb_generic_event_t*>(bytes);
    // The top bit only tells that another client sent the event: 0xC1 and 0x41 are the same type.
    // Type 0 is an error.
    uint8_t type = event->response_type & 0x7f;
    if (type == m_completionEvent) {
        const auto* completion = reinterpret_cast<const xcb_shm_completion_event_t*>(bytes);
        forEachSegment([&](Segment& segment) {
            if (segment.memory && segment.id == completion->shmseg)
                segment.busy = false;
        });
        return;
    }
    if (type != 0)
        return;
    // A put request that failed (the window went) sends no completion.
    const auto* error = reinterpret_cast<const xcb_generic_error_t*>(bytes);
    // Errors name the request, not the segment, so they are matched by the sequence number kept
    // from the put. Without this a refused put would leave its segment busy and the next wait
    // stuck.
    forEachSegment([&](Segment& segment) {
        if (segment.busy && segment.putSequence == error->full_sequence)
            segment.busy = false;
    });
    // Only the first refusal is logged, so a vanished window does not add a line for each image.
    if (!m_loggedError) {
        m_loggedError = true;
        log("the X server refused a shared-memory image (X error " + std::to_string(error->error_code) + ")");
    }
}

// Copies the image into the segment whose turn it is and asks the server to show it. bytesPerRow
// is the source's stride and may exceed width * 4; redFirst tells that the source is RGBA, not
// BGRA. An empty image succeeds without a request.
bool X11SharedImagePresenter::present(const uint8_t* pixels, size_t bytesPerRow, uint32_t width, uint32_t height,
                                      bool redFirst, std::string* failure)
{
    if (width == 0 || height == 0)
        return true;
    // The protocol carries sizes in 16 bits, and putSegment() would cut larger ones short.
    if (width > UINT16_MAX || height > UINT16_MAX) {
        if (failure)
            *failure = "an image of " + std::to_string(width) + " x " + std::to_string(height)
                + " pixels is larger than an X image";
        return false;
    }
    Segment& segment = m_segments[m_next];
    if (!collectEventsUntilRead(&segment, failure))
        return false;
    size_t rowBytes = size_t(width) * 4;
    // Rows lie in the segment without gaps: 100 x 50 pixels take 400 bytes a row and 20000 in all,
    // so the first 4096-byte segment is replaced. Segments grow but never shrink here.
    size_t needed = rowBytes * height;
    if (segment.size < needed && !makeSegment(segment, needed, failure))
        return false;

    // Read only now, since makeSegment() may have changed the address.
    uint8_t* target = segment.memory;
    for (uint32_t row = 0; row < height; ++row, target += rowBytes, pixels += bytesPerRow) {
        if (!redFirst) {
            std::memcpy(target, pixels, rowBytes);
            continue;
        }
        // Swaps red and blue: the bytes 10, 20, 30, 40 become 30, 20, 10, 40.
        for (size_t x = 0; x < rowBytes; x += 4) {
            target[x] = pixels[x + 2];
            target[x + 1] = pixels[x + 1];
            target[x + 2] = pixels[x];
            target[x + 3] = pixels[x + 3];
        }
    }
    if (!putSegment(segment, width, height, failure))
        return false;
    // The turn passes only after a successful put, so the next image can be written while the
    // server still reads this one.
    m_next = (m_next + 1) % 2;
    return true;
}

// Expects sizes that fit in 16 bits and a segment that holds width * height * 4 bytes. The put is
// not checked here: the 1 before the segment's id asks for a completion event, and a refusal
// arrives among the events.
bool X11SharedImagePresenter::putSegment(Segment& segment, uint32_t width, uint32_t height, std::string* failure)
{
    xcb_void_cookie_t cookie =
        xcb_shm_put_image(m_connection, m_window, m_gc, uint16_t(width), uint16_t(height), 0, 0, uint16_t(width),
                          uint16_t(height), 0, 0, m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 1, segment.id, 0);
    segment.busy = true;
    segment.putSequence = cookie.sequence;
    // Nothing will answer a put that could not be sent, so the busy mark is taken back.
    if (xcb_flush(m_connection) <= 0) {
        segment.busy = false;
        if (failure)
            *failure = "the X connection broke";
        return false;
    }
    return true;
}

// Gives the caller the slot's memory to write into, once the server has finished reading it. The
// pointer holds until a later call needs a larger segment for the slot or the presenter is
// destroyed.
uint8_t* X11SharedImagePresenter::slotSegment(size_t slot, size_t bytes, size_t alignment, size_t* length,
                                              std::string* failure)
{
    if (m_slotSegments.size() <= slot)
        m_slotSegments.resize(slot + 1);
    Segment& segment = m_slotSegments[slot];
    if (!collectEventsUntilRead(&segment, failure))
        return nullptr;
    alignment = alignment ? alignment : 1;
    // Rounds up to a multiple of the alignment: 5000 bytes at 4096 become 8192. The length given
    // back is the segment's real size, which may be more than was asked for.
    size_t needed = (bytes + alignment - 1) / alignment * alignment;
    if (segment.size < needed && !makeSegment(segment, needed, failure))
        return nullptr;
    if (length)
        *length = segment.size;
    return segment.memory;
}

// Shows what the caller wrote into the slot, without copying or swapping colours, so the rows must
// be packed BGRA of width * 4 bytes.
bool X11SharedImagePresenter::presentSlot(size_t slot, uint32_t width, uint32_t height, std::string* failure)
{
    if (width == 0 || height == 0)
        return true;
    if (slot >= m_slotSegments.size() || !m_slotSegments[slot].memory
        || m_slotSegments[slot].size < size_t(width) * height * 4 || width > UINT16_MAX || height > UINT16_MAX) {
        if (failure)
            *failure = "no segment holds an image of " + std::to_string(width) + " x " + std::to_string(height)
                + " pixels for drawable " + std::to_string(slot);
        return false;
    }
    // With no segment named this only takes in the events already there and does not wait.
    if (!collectEventsUntilRead(nullptr, failure))
        return false;
    return putSegment(m_slotSegments[slot], width, height, failure);
}

// Polls once without blocking, since the completion has often arrived already, then blocks until
// the given segment is free or the connection breaks.
bool X11SharedImagePresenter::collectEventsUntilRead(Segment* segment, std::string* failure)
{
    bool connected = collectEvents(false);
    while (connected && segment && segment->busy)
        connected = collectEvents(true);
    if (!connected && failure)
        *failure = "the X connection broke";
    return connected;
}

// Blocks until the server has read each segment put so far, or the connection breaks.
void X11SharedImagePresenter::finish()
{
    forEachSegment([this](Segment& segment) {
        while (segment.busy && collectEvents(true)) {}
    });
}

} // namespace vmtl
