/*
 * Finds the one gate of a render manager in a process-wide table, and counts in each gate how
 * deeply its holder has nested. The mutex guards only the owner and depth and is released between
 * calls, so a long transaction blocks others through the depth, not the lock. Each enter needs a
 * leave on the same thread, with outermost asked before it.
 */
#include "VistraTransactionGate.h"

#include <map>

#include "NDebug.h"

namespace vistra {

std::shared_ptr<VistraTransactionGate> VistraTransactionGate::forRenderManager(NGLRenderManager* manager)
{
    static std::mutex registryMutex;
    static std::map<NGLRenderManager*, std::weak_ptr<VistraTransactionGate>> registry;
    std::lock_guard<std::mutex> lock(registryMutex);
    for (auto it = registry.begin(); it != registry.end();)
        it = it->second.expired() ? registry.erase(it) : std::next(it);
    // A new slot and an expired one both lock to null, so either leads to a new gate. The weak
    // reference keeps the table from prolonging a gate's life.
    std::weak_ptr<VistraTransactionGate>& slot = registry[manager];
    std::shared_ptr<VistraTransactionGate> gate = slot.lock();
    if (!gate) {
        gate = std::make_shared<VistraTransactionGate>();
        slot = gate;
    }
    return gate;
}

bool VistraTransactionGate::enter()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    // The holder must not reach the wait below, as it would wait for itself. Its depth was at
    // least 1, so this answers false.
    if (m_depth > 0 && m_owner == self)
        return ++m_depth == 1;
    m_free.wait(lock, [this] { return m_depth == 0; });
    m_owner = self;
    m_depth = 1;
    return true;
}

bool VistraTransactionGate::outermost() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    NAssert(m_depth > 0 && m_owner == std::this_thread::get_id(),
            "Vistra: endTransaction on a thread without an open transaction of its own");
    return m_depth == 1;
}

void VistraTransactionGate::leave()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    NAssert(m_depth > 0 && m_owner == std::this_thread::get_id(),
            "Vistra: endTransaction on a thread without an open transaction of its own");
    if (--m_depth == 0) {
        m_owner = std::thread::id();
        // All waiters wake, but the predicate lets one through and the rest sleep again.
        m_free.notify_all();
    }
}

bool VistraTransactionGate::heldByCurrentThread() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_depth > 0 && m_owner == std::this_thread::get_id();
}

} // namespace vistra
