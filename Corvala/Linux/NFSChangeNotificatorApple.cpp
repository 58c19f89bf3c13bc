#include "NFSChangeNotificatorApple.h"

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

#include "MRunLoopSourceNative.h"
#include "NFileHandle.h"
#include "NRunLoop.h"
#include "NSelector.h"
#include "Posix/NResultPosix.h"

N_DEFINE_CLASSNAME(NFSChangeNotificatorApple);

// The run loop's handler: holds the notificator without a reference, so
// that a watching notificator can still go away (its destruction stops the
// watch, and no call comes after stop returns).
class NFSChangeNotificatorApple::Relay : public NObject {
public:
    explicit Relay(NFSChangeNotificatorApple* owner) : m_owner(owner) {}
    void fired(NSmartPtr<MRunLoopSource>, uint64_t)
    {
        if (m_owner)
            m_owner->queueFired();
    }
    NFSChangeNotificatorApple* m_owner;
};

NFSChangeNotificatorApple::NFSChangeNotificatorApple() = default;

NFSChangeNotificatorApple::~NFSChangeNotificatorApple() { stop(); }

NResult NFSChangeNotificatorApple::start()
{
    if (m_queue)
        return 0;
    if (!m_path)
        return NResultInvalidArguments;
    NSmartPtr<NRunLoop> loop = NRunLoop::runLoop();
    if (!loop)
        return NResultFail;
    int queue = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (queue < 0)
        return NResultPosix::fromErrno();
    // The watch lives in the queue: closing the queue ends it, and no
    // descriptor of the folder is held.
    if (inotify_add_watch(queue, m_path->fileSystemRepresentation(),
                          IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR)
        < 0) {
        NResult result = NResultPosix::fromErrno();
        close(queue);
        return result;
    }
    NSmartPtr<NFileHandle> handle;
    if (NFileHandle::fileHandleWithFileDescriptor(queue, true, handle) < 0) {
        close(queue);
        return NResultFail;
    }
    NSmartPtr<Relay> relay = NNew<Relay>(this);
    NSmartPtr<NRunLoopSourceHandler> handler(
        new NSpecificSelectorMethod<Relay, NSmartPtr<MRunLoopSource>, uint64_t>(relay, &Relay::fired));
    MRunLoopSource* source = NQueryClass<MRunLoopSourceNative>(handle.get());
    if (!source || loop->addSource(source, handler, NRunLoopEventRead, "NFSChangeNotificator") != 0) {
        handle->closeFile();
        return NResultFail;
    }
    m_queue = handle;
    m_runLoop = loop;
    m_relay = relay;
    return 0;
}

void NFSChangeNotificatorApple::stop()
{
    if (!m_queue)
        return;
    m_runLoop->removeSource(NQueryClass<MRunLoopSourceNative>(m_queue.get()), NRunLoopEventRead);
    m_relay->m_owner = nullptr;
    m_queue->closeFile();
    m_queue = nullptr;
    m_runLoop = nullptr;
    m_relay = nullptr;
}

void NFSChangeNotificatorApple::queueFired()
{
    if (!m_queue)
        return;
    int queue = int(m_queue->nativeHandle());
    // Everything queued now, in one go: an interrupted read, or one that
    // finds the queue empty, is no event.
    bool changed = false;
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        ssize_t n = read(queue, buffer, sizeof(buffer));
        if (n > 0) {
            changed = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (changed && !changeCallback.isEmpty()) {
        NSmartPtr<NFSChangeNotificator> self(this);
        NSmartPtr<NString> path = m_path;
        changeCallback.perform(self, path);
    }
}
