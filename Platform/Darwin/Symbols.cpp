/*
 * Looks names up through a replaceable function kept under a lock, or through dlsym on the default
 * handle when none is set; a process-state reset puts dlsym back.
 */
#include "Symbols.h"

#include <Base/ProcessState.h>
#include <dlfcn.h>
#include <mutex>

namespace platform {

namespace {

    std::mutex s_lock;
    std::function<void*(const std::string&)> s_lookup;

}

void* lookupSymbol(const std::string& name)
{
    std::function<void*(const std::string&)> lookup;
    {
        std::lock_guard guard(s_lock);
        // The function is copied under the lock and called outside it, so a look-up may itself
        // call setSymbolLookup without deadlocking.
        lookup = s_lookup;
    }
    if (lookup)
        return lookup(name);
    return ::dlsym(RTLD_DEFAULT, name.c_str());
}

void setSymbolLookup(std::function<void*(const std::string&)> lookup)
{
    std::lock_guard guard(s_lock);
    s_lookup = std::move(lookup);
}

}

namespace {

platform::ProcessStateReset s_forgetSymbolLookup([] { platform::setSymbolLookup(nullptr); });

}
