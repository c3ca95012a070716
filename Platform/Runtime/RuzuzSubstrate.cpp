/*
 * Wraps class_replaceMethod and class_addMethod so that each successful hook or added method is
 * appended to a record list guarded by its own mutex. installedHooks copies that list and
 * installedHooksText prints it. MSHookMessageEx looks the selector up with inheritance first, so
 * it can hand back an inherited implementation as the original.
 */
#include "RuzuzSubstrate.h"

#include <Base/ProcessState.h>
#include <cstdio>
#include <mutex>

namespace {

std::mutex s_lock;
std::vector<platform::InstalledHook>& records()
{
    static std::vector<platform::InstalledHook> s_records;
    return s_records;
}

void record(Class cls, SEL selector, platform::InstalledHook::Kind kind)
{
    std::lock_guard guard(s_lock);
    records().push_back({ cls->name, selector.name(), kind });
}

}

void MSHookMessageEx(Class cls, SEL selector, IMP replacement, IMP* original)
{
    if (!cls || !replacement)
        return;
    IMP inherited = class_getMethodImplementation(cls, selector);
    if (!inherited) {
        // Nothing to replace: a replacement would have no original to call.
        std::fprintf(stderr, "MSHookMessageEx: -[%s %s] not found\n", cls->name.c_str(), selector.c_str());
        return;
    }
    // previous is null when the class had no method of its own. In that case the inherited
    // implementation found above is the one the replacement must call, for example a base class's
    // method overridden in a subclass.
    IMP previous = class_replaceMethod(cls, selector, replacement, "");
    if (original)
        *original = previous ? previous : inherited;
    record(cls, selector, platform::InstalledHook::Kind::Hook);
}

namespace platform {

bool addMethod(Class cls, SEL selector, IMP implementation, const char* types)
{
    if (!class_addMethod(cls, selector, implementation, types))
        return false;
    record(cls, selector, InstalledHook::Kind::Added);
    return true;
}

std::vector<InstalledHook> installedHooks()
{
    std::lock_guard guard(s_lock);
    return records();
}

void clearInstalledHooks()
{
    std::lock_guard guard(s_lock);
    records().clear();
}

std::string installedHooksText()
{
    std::string text;
    // installedHooks returns a copy, so this loop runs without holding s_lock.
    for (auto& hook : installedHooks())
        text += (hook.kind == InstalledHook::Kind::Hook ? "hook " : "add ") + hook.className + " " + hook.selector
            + "\n";
    return text;
}

}

namespace {

platform::ProcessStateReset s_forgetHooks([] { platform::clearInstalledHooks(); });

}
