/*
 * Loads a shared library through dlopen and finds its symbols by name, once load() has succeeded.
 */
#include "NDLLPosix.h"

#include <dlfcn.h>

#include "NModuleLog.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NDLLPosix);

NResult NDLLPosix::load(NString* path)
{
    // For a null name dlopen gives the main program itself.
    const char* utf8 = path && path->length() > 0 ? path->UTF8String() : nullptr;
    void* handle = dlopen(utf8, RTLD_LAZY);
    if (!handle) {
        const char* reason = dlerror();
        NModuleLog("NDLLPosix", this, NLogLevelDetail, "load fail %s", reason ? reason : "");
    }
    // The library loaded before goes: each load holds one reference.
    if (m_handle)
        dlclose(m_handle);
    // After a failed load this is null, so lookups give null too.
    m_handle = handle;
    return handle ? 0 : NResultFail;
}

void* NDLLPosix::findByName(NString* name)
{
    if (!m_handle || !name)
        return nullptr;
    return dlsym(m_handle, name->UTF8String());
}

void* NDLLPosix::findByOrdinal(int) { return nullptr; }
