/*
 * Makes objects by class name or table id, keeps the singletons among them, destroys objects after
 * a delay and tracks threads until shutdown. Names are resolved by findEntryByName, then
 * instanceById picks an implementation and calls its creator; singletonByName adds a cache on top.
 * s_factoryMutex guards the global pointer, m_mutex the singleton, thread, delay and module lists.
 * cleanClassFactory detaches the global and runs cleanUp, which finishes delayed objects, then
 * threads, then singletons, and leaves that factory unable to make singletons.
 */
#include "NClassFactory.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "NClassFactoryTable.h"
#include "NDebug.h"
#include "NForeachContainer.h"
#include "NMemoryManager.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NSelector.h"
#include "NThread.h"
#include "NTime.h"

N_DEFINE_CLASSNAME(NClassFactory);

static std::mutex s_factoryMutex;
static NClassFactory* g_classFactory = nullptr; // holds one reference while set
static uint64_t g_classFactoryRefCount = 0;

// Removes the first element that is this very object.
static void removeIdentical(NMutableArray* array, NObject* object)
{
    // Compares addresses rather than calling isEqual, so an equal but different object stays.
    for (uint64_t i = 0; i < array->count(); ++i) {
        if (array->objectAtIndexNR(i) == object) {
            array->removeObjectAtIndex(i);
            return;
        }
    }
}

static double monotonicSeconds() { return double(NTime::monotonicTime()) / 1e6; }

// Singletons of extension libraries are kept under ids above the table's.
static uint64_t librarySingletonId(uint64_t libraryIndex, uint64_t libraryId)
{
    // Library index 0 with id 5 gives (1 << 32) | 5 = 4294967301. The + 1 keeps the first library
    // clear of the table's ids.
    return ((libraryIndex + 1) << 32) | (libraryId & 0xFFFFFFFFu);
}

NSmartPtr<NClassFactory> NClassFactory::classFactory()
{
    std::lock_guard<std::mutex> lock(s_factoryMutex);
    if (!g_classFactory) {
        g_classFactory = new NClassFactory();
        g_classFactory->retain();
        ++g_classFactoryRefCount;
    }
    // The returned pointer takes its own reference before the lock goes, so a concurrent
    // cleanClassFactory cannot destroy the factory in between.
    return g_classFactory;
}

NClassFactory::NClassFactory()
    : m_singletons(NMutableArray::mutableArray()), m_threads(NMutableArray::mutableArray()),
      m_libraries(NMutableArray::mutableArray()), m_terminating(false)
{
}

NClassFactory::~NClassFactory()
{
    NModuleLog("ClassFactory", this, NLogLevelDetail, "class factory terminated");
    for (TClassFactoryModuleInfo* module : m_modules) {
        while (module) {
            TClassFactoryModuleInfo* next = module->next;
            NFree(module);
            module = next;
        }
    }
}

uint64_t NClassFactory::findEntryByName(bool byPointer, const char* name)
{
    if (!name)
        return NIndexNotFound;
    for (int64_t id = 0; id < kClassFactoryEntryCount; ++id) {
        const char* entry = g_classFactoryTable[id].name;
        // By pointer, a name matches only when it is the very string the table holds, not a copy
        // of its text.
        if (byPointer ? entry == name : strcmp(entry, name) == 0)
            return uint64_t(id);
    }
    return NIndexNotFound;
}

uint64_t NClassFactory::countByName(bool byPointer, const char* name)
{
    uint64_t id = findEntryByName(byPointer, name);
    return id == NIndexNotFound ? 0 : g_classFactoryTable[id].count;
}

NSmartPtr<NObject> NClassFactory::instanceById(int64_t id, int64_t mode)
{
    // Nothing is cached here; the result is null when the id and mode have no implementation or
    // the implementation has no creator.
    const char* implementation = NClassFactoryImplementationName(id, mode);
    if (!implementation)
        return nullptr;
    NClassFactoryCreator creator = NClassFactoryFindCreator(implementation);
    if (!creator)
        return nullptr;
    return NSmartPtr<NObject>(creator());
}

NSmartPtr<NObject> NClassFactory::instanceByName(bool byPointer, const char* name, int64_t mode)
{
    uint64_t id = findEntryByName(byPointer, name);
    // A name in the table is settled there: if instanceById gives null, neither the extra creators
    // nor the libraries are tried.
    if (id != NIndexNotFound)
        return instanceById(int64_t(id), mode);
    // A class outside the table with a creator of its own (a test's stand-in).
    if (NClassFactoryCreator creator = NClassFactoryFindCreator(name, byPointer))
        return NSmartPtr<NObject>(creator());
    for (NClassFactoryLib* library : NForeach<NClassFactoryLib>(m_libraries)) {
        if (NSmartPtr<NObject> object = library->instanceByName(byPointer, name, mode))
            return object;
    }
    return nullptr;
}

NSmartPtr<NObject> NClassFactory::singletonByName(bool byPointer, const char* name)
{
    NMutexLocker lock(m_mutex);
    if (!m_singletons) {
        // After cleanup nothing is made again: a late caller gets null.
        NModuleLog("ClassFactory", this, NLogLevelWarning, "[NClassFactory] WARNING: singleton resurrection!");
        return nullptr;
    }
    uint64_t id = findEntryByName(byPointer, name);
    NClassFactoryLib* library = nullptr;
    uint64_t libraryId = NIndexNotFound;
    if (id == NIndexNotFound) {
        for (uint64_t index = 0; index < m_libraries->count(); ++index) {
            NClassFactoryLib* candidate = NQueryClass<NClassFactoryLib>(m_libraries->objectAtIndexNR(index));
            libraryId = candidate->findEntryByName(byPointer, name);
            // The first library that knows the name wins, and its index becomes part of the
            // singleton's id.
            if (libraryId != NIndexNotFound) {
                library = candidate;
                id = librarySingletonId(index, libraryId);
                break;
            }
        }
        if (!library)
            return nullptr;
    }
    // m_singletonIds[i] is the id of m_singletons[i], so both lists must change together under the
    // lock.
    for (size_t i = 0; i < m_singletonIds.size(); ++i)
        if (m_singletonIds[i] == id)
            return m_singletons->objectAtIndex(i);
    // Made once per id, under the lock (the lock is recursive, so a
    // constructor may call back into the factory).
    NSmartPtr<NObject> created = library ? library->instanceById(int64_t(libraryId), 0) : instanceById(int64_t(id), 0);
    if (!created)
        return nullptr;
    // Singletons made by the constructor are already in both lists by now; these two additions
    // stay together so that positions match.
    m_singletonIds.push_back(id);
    m_singletons->addObject(created);
    return created;
}

void NClassFactory::registerThread(NThread* thread) { classFactory()->addThread(thread); }

void NClassFactory::unregisterThread(NThread* thread) { classFactory()->removeThread(thread); }

void NClassFactory::addThread(NThread* thread)
{
    NMutexLocker lock(m_mutex);
    if (m_terminating)
        NModuleLog("ClassFactory", this, NLogLevelWarning, "register thread while terminating!");
    m_threads->addObject(thread);
}

void NClassFactory::removeThread(NThread* thread)
{
    // Declared before the lock and so destroyed after it: if the list held the last other
    // reference, the thread's destructor runs unlocked.
    NSmartPtr<NThread> keep(thread); // released outside the lock
    NMutexLocker lock(m_mutex);
    removeIdentical(m_threads, thread);
}

bool NClassFactory::isTerminating()
{
    NMutexLocker lock(m_mutex);
    return m_terminating;
}

void NClassFactory::registerClassFactoryLib(NClassFactoryLib* library) { m_libraries->addObject(library); }

// ----------------------------------------------------- delayed destruction

void NClassFactory::destroyAfterDelay(NObject* object, double seconds)
{
    {
        NMutexLocker lock(m_mutex);
        m_delayedDestructions.push_back(Destroyable{object, monotonicSeconds() + seconds});
    }
    performSelectorOnMainThreadAfterDelay(new NSelector0<NClassFactory>(this, &NClassFactory::destroyScheduled),
                                          seconds);
}

void NClassFactory::destroyScheduled()
{
    // Zero means the list is empty and no further timer is set; otherwise one is set for the
    // earliest due time, without delay if that has passed meanwhile.
    double next = destroyDelayed();
    if (next > 0)
        performSelectorOnMainThreadAfterDelay(new NSelector0<NClassFactory>(this, &NClassFactory::destroyScheduled),
                                              std::max(0.0, next - monotonicSeconds()));
}

double NClassFactory::destroyDelayed()
{
    for (;;) {
        // Each pass takes out one due object and searches again from the start, because the list
        // may change while the lock is released.
        NSmartPtr<NObject> due;
        {
            NMutexLocker lock(m_mutex);
            double now = monotonicSeconds();
            auto found = std::find_if(m_delayedDestructions.begin(), m_delayedDestructions.end(),
                                      [now](const Destroyable& item) { return item.due <= now; });
            if (found == m_delayedDestructions.end()) {
                double earliest = 0;
                for (const Destroyable& item : m_delayedDestructions)
                    if (earliest == 0 || item.due < earliest)
                        earliest = item.due;
                return earliest;
            }
            due = std::move(found->object);
            m_delayedDestructions.erase(found);
        }
        // Released here, with the lock released: its destructor may call the factory.
    }
}

// ----------------------------------------------------------------- modules

void NClassFactory::registerItem(const char* name, NObject* (*creator)())
{
    NMutexLocker lock(m_mutex);
    // Names held by the built-in table are turned away; others start a chain of their own with
    // priority 1.
    if (findEntryByName(true, name) != NIndexNotFound) {
        NModuleLog("ClassFactory", this, NLogLevelWarning, "Module %s ALREADY REGISTERED!", name);
        return;
    }
    auto* module = static_cast<TClassFactoryModuleInfo*>(NMallocAndZero(sizeof(TClassFactoryModuleInfo)));
    *module = TClassFactoryModuleInfo{name, name, creator, 1, nullptr};
    m_modules.push_back(module);
}

void NClassFactory::registerModule(const char* name, const char* baseName, NObject* (*creator)(),
                                   NClassFactoryModulePriority priority)
{
    registerItem(name, creator);
    NMutexLocker lock(m_mutex);
    auto* module = static_cast<TClassFactoryModuleInfo*>(NMallocAndZero(sizeof(TClassFactoryModuleInfo)));
    *module = TClassFactoryModuleInfo{baseName, name, creator, priority, nullptr};
    // Modules registered under one base name form a chain ordered by priority.
    for (TClassFactoryModuleInfo*& head : m_modules) {
        // Compares addresses: modules join one chain only if they pass the same baseName pointer.
        if (head->registeredName != baseName)
            continue;
        TClassFactoryModuleInfo** link = &head;
        // With priorities 1 and 3 in the chain, a new 1 goes between them, so equals keep
        // registration order. If link still points at head, the module becomes the new head.
        while (*link && (*link)->priority <= priority)
            link = &(*link)->next;
        module->next = *link;
        *link = module;
        return;
    }
    m_modules.push_back(module);
}

void NClassFactory::dumpModules()
{
    NMutexLocker lock(m_mutex);
    for (TClassFactoryModuleInfo* module : m_modules) {
        int position = 0;
        for (; module; module = module->next, ++position)
            NModuleLog("ClassFactory", this, NLogLevelDetail, "mod[%d] %s (%p) %s (%p) %d", position,
                       module->registeredName, module->registeredName, module->moduleName, module->moduleName,
                       module->priority);
    }
}

// ----------------------------------------------------------------- cleanup

void NClassFactory::cleanClassFactory()
{
    NSmartPtr<NClassFactory> factory;
    {
        std::lock_guard<std::mutex> lock(s_factoryMutex);
        if (!g_classFactory || g_classFactoryRefCount == 0)
            return;
        if (--g_classFactoryRefCount > 0)
            return;
        // Takes over the global's reference without adding one; the factory is destroyed on return
        // unless others still hold it.
        factory = NSmartPtr<NClassFactory>::adopt(g_classFactory);
        g_classFactory = nullptr;
    }
    // Runs with s_factoryMutex released, since that mutex is not recursive and destructors reached
    // from here may call classFactory().
    factory->cleanUp();
    NNumber::cleanNNumberCache();
}

void NClassFactory::cleanUp()
{
    // Locked by hand because the lock is opened around callbacks and waits. The caller must not
    // hold m_mutex already: it is recursive, so one unlock would not open it.
    m_mutex.lock();
    m_terminating = true;

    // Due or far-off delayed objects go at once; ones due within 5 s are waited for.
    while (!m_delayedDestructions.empty()) {
        double now = monotonicSeconds();
        // With now = 100, objects due at 99 or 106 go at once, and one due at 103 is waited for in
        // steps of 0.1 s.
        auto found = std::find_if(m_delayedDestructions.begin(), m_delayedDestructions.end(),
                                  [now](const Destroyable& item) { return item.due <= now || item.due > now + 5; });
        if (found == m_delayedDestructions.end()) {
            m_mutex.unlock();
            NThread::sleep(0.1);
            m_mutex.lock();
            continue;
        }
        NSmartPtr<NObject> object = std::move(found->object);
        // The entry is erased before unlocking, since another thread may then change the list and
        // make found invalid.
        m_delayedDestructions.erase(found);
        m_mutex.unlock();
        object = nullptr;
        m_mutex.lock();
    }

    NSmartPtr<NArray> threads = m_threads->tCopy<NArray>();
    m_mutex.unlock();
    // Every thread in the copy is cancelled before the first wait, so they can wind down side by
    // side.
    for (NThread* thread : NForeach<NThread>(threads))
        thread->cancel();
    threads = nullptr;
    m_mutex.lock();
    while (m_threads->count() > 0) {
        // Index 0 is read anew each round, because the list may have changed while it was
        // unlocked.
        NSmartPtr<NThread> thread = NQueryClass<NThread>(m_threads->objectAtIndexNR(0));
        NModuleLog("ClassFactory", this, NLogLevelDetail, "Waiting for thread %s", thread->name());
        m_mutex.unlock();
        thread->waitForTermination();
        m_mutex.lock();
        // A thread that never unregisters must not hold cleanup forever.
        removeIdentical(m_threads, thread);
    }

    NSmartPtr<NArray> singletons = m_singletons->tCopy<NArray>();
    m_mutex.unlock();
    for (NObject* singleton : NForeach<NObject>(singletons))
        if (MCancellable* cancellable = NQueryClass<MCancellable>(singleton))
            cancellable->cancel();
    // The copy holds a reference to each singleton; unless it goes first, no retain count below
    // could be 1.
    singletons = nullptr;
    m_mutex.lock();

    // Drop the singletons only the factory holds, again and again, since
    // one going may let go of another.
    for (bool removed = true; removed;) {
        // Example: the list holds B, then A, which holds B. The first pass skips B and drops A,
        // the second drops B, and the third finds nothing and stops.
        removed = false;
        for (uint64_t i = 0; i < m_singletons->count();) {
            if (m_singletons->objectAtIndexNR(i)->retainCount() == 1) {
                // Taking this reference before removing the list's leaves the destruction to last
                // = nullptr, outside the lock. i stays put because the next element moves into its
                // place.
                NSmartPtr<NObject> last = m_singletons->objectAtIndex(i);
                m_singletons->removeObjectAtIndex(i);
                m_singletonIds.erase(m_singletonIds.begin() + long(i));
                m_mutex.unlock();
                last = nullptr;
                m_mutex.lock();
                removed = true;
            } else {
                ++i;
            }
        }
    }
    for (uint64_t i = 0; i < m_singletons->count(); ++i) {
        NObject* singleton = m_singletons->objectAtIndexNR(i);
        NModuleLog("ClassFactory", this, NLogLevelDetail, "singleton %N is still retained with %d count", singleton,
                   singleton->retainCount() - 1);
    }
    // m_singletons becomes null, which singletonByName reads as cleaned up; remaining is released
    // on return, after the unlock, so destructors run without the lock.
    NSmartPtr<NMutableArray> remaining = std::move(m_singletons);
    m_singletonIds.clear();
    NModuleLog("ClassFactory", this, NLogLevelDetail, "cleaned");
    m_mutex.unlock();
}
