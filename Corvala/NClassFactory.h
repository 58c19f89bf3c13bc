// The class factory: creates the implementations of abstract classes by
// name (through the table in Linux/ClassFactory), keeps shared instances
// (singletons), the list of live threads, objects to release later on the
// main thread, and extension libraries, and tears them down in order.
#pragma once

#include <vector>

#include "NClassFactoryLib.h"
#include "NInherits.h"
#include "NMutexInlineRec.h"

class NThread;
class NMutableArray;

N_DECLARE_CLASSNAME(NClassFactory);

typedef int32_t NClassFactoryModulePriority;

struct TClassFactoryModuleInfo {
    const char* registeredName;
    const char* moduleName;
    NObject* (*creator)();
    NClassFactoryModulePriority priority;
    TClassFactoryModuleInfo* next;
};

class NClassFactory : public NInherits<NClassFactory, NObject, NClassFactory_className> {
public:
    // The one factory, created (once, thread-safely) on first use.
    static NSmartPtr<NClassFactory> classFactory();
    // Lowers the factory's use count; the last call cleans up.
    static void cleanClassFactory();

    uint64_t findEntryByName(bool byPointer, const char* name);
    uint64_t countByName(bool byPointer, const char* name);
    NSmartPtr<NObject> instanceById(int64_t id, int64_t mode);
    NSmartPtr<NObject> instanceByName(bool byPointer, const char* name, int64_t mode);
    // The shared instance of the class; null after cleanup (logged).
    NSmartPtr<NObject> singletonByName(bool byPointer, const char* name);

    template <class T> static NSmartPtr<T> instance(int64_t mode = 0)
    {
        NSmartPtr<NObject> object = classFactory()->instanceByName(true, T::kClassName, mode);
        return NSmartPtr<T>(NQueryClass<T>(object.get()));
    }
    template <class T> static NSmartPtr<T> singleton()
    {
        NSmartPtr<NObject> object = classFactory()->singletonByName(true, T::kClassName);
        return NSmartPtr<T>(NQueryClass<T>(object.get()));
    }

    static void registerThread(NThread* thread);
    static void unregisterThread(NThread* thread);
    // Keeps the object alive for that many seconds, then releases it on the main thread.
    void destroyAfterDelay(NObject* object, double seconds);
    void registerClassFactoryLib(NClassFactoryLib* library);

    void registerItem(const char* name, NObject* (*creator)());
    void registerModule(const char* name, const char* baseName, NObject* (*creator)(),
                        NClassFactoryModulePriority priority);
    void dumpModules();

    // Runs on the main thread: releases what is due and schedules the next run.
    void destroyScheduled();
    bool isTerminating();

    NClassFactory();
    ~NClassFactory() override;

private:
    struct Destroyable {
        NSmartPtr<NObject> object;
        double due; // monotonic seconds
    };

    double destroyDelayed();
    void cleanUp();
    void addThread(NThread* thread);
    void removeThread(NThread* thread);

    NMutexInlineRec m_mutex;
    std::vector<uint64_t> m_singletonIds;
    NSmartPtr<NMutableArray> m_singletons;
    NSmartPtr<NMutableArray> m_threads;
    NSmartPtr<NMutableArray> m_libraries;
    std::vector<Destroyable> m_delayedDestructions;
    std::vector<TClassFactoryModuleInfo*> m_modules;
    bool m_terminating;
};
