// The gate that serialises the public charts' transactions on one render
// manager.
//
// The render manager's bracket belongs to the manager, not to a thread: a
// second begin from another thread would close the first thread's bracket
// in the middle of its batch. The gate lets one thread at a time hold the
// bracket: a thread that enters while another holds it waits until that
// thread has left; the holder may enter again (nesting is counted) and
// the bracket closes when its outermost enter is left. Charts on one
// render manager share one gate.
//
// Every method may run on any thread. leave() on a thread that does not
// hold the gate is a caller error and asserts.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class NGLRenderManager;

namespace vistra {

class VistraTransactionGate {
public:
    // The gate of the render manager, made on first use; it lives as long
    // as a chart holds it.
    static std::shared_ptr<VistraTransactionGate> forRenderManager(NGLRenderManager* manager);

    // Waits while another thread holds the gate, then holds it. True when
    // this is the holder's outermost enter (the caller opens its bracket).
    bool enter();
    // True when the next leave() is the outermost (the caller closes its
    // bracket before it). Asserts that the calling thread holds the gate.
    bool outermost() const;
    // Leaves one level; the outermost leave lets a waiting thread in.
    void leave();
    bool heldByCurrentThread() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_free;
    std::thread::id m_owner;
    uint64_t m_depth = 0;
};

} // namespace vistra
