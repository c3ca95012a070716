/*
 * Holds the process-wide class registry and implements the runtime functions over it. Classes sit
 * in a name-keyed map that owns them. allocateClassPair parks a new class under its name prefixed
 * with "+" until registerClassPair moves it to its real name, so objc_getClass never finds a class
 * still being built. Metaclasses, and classes dropped by resetRuntime, go to a retired list kept
 * for the life of the process, so Class pointers stay usable. Method lookup walks the superclass
 * chain, and sendMessage runs what it finds.
 */
#include "Runtime.h"

#include <Base/ProcessState.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

// Recursive because defineClass holds this lock while calling objc_getClass, allocateClassPair,
// addIvar and registerClassPair, and each of them locks it again; a plain mutex would deadlock
// there.
std::recursive_mutex& registryLock()
{
    static std::recursive_mutex s_lock;
    return s_lock;
}

// The transparent comparator lets objc_getClass look names up with a string_view, without building
// a std::string.
std::map<std::string, std::unique_ptr<objc_class>, std::less<>>& classes()
{
    static std::map<std::string, std::unique_ptr<objc_class>, std::less<>> s_classes;
    return s_classes;
}

// Classes dropped by resetRuntime stay allocated: objects and hooks of earlier tests may still point at them.
std::vector<std::unique_ptr<objc_class>>& retiredClasses()
{
    static std::vector<std::unique_ptr<objc_class>> s_retired;
    return s_retired;
}

// The first match going up the chain wins, so a class's own method shadows an inherited one.
// Callers hold the registry lock.
const objc_method* findMethod(Class cls, SEL selector)
{
    for (Class current = cls; current; current = current->superclass) {
        auto it = current->methods.find(selector);
        if (it != current->methods.end())
            return &it->second;
    }
    return nullptr;
}

// A class (and its metaclass) under a new name; null when the name is taken.
Class allocateClassPair(Class superclass, const char* name)
{
    if (!name || !*name)
        return nullptr;
    std::lock_guard guard(registryLock());
    // Both the registered name and the pending "+" name are checked, so a second allocation under
    // one name fails whether or not the first was registered.
    if (classes().count(name) || classes().count(std::string("+") + name))
        return nullptr;
    auto meta = std::make_unique<objc_class>();
    meta->name = name;
    meta->isMeta = true;
    // Class methods inherit through the metaclasses; a root class's metaclass has no superclass.
    meta->superclass = superclass ? superclass->metaclass : nullptr;
    auto cls = std::make_unique<objc_class>();
    cls->name = name;
    cls->superclass = superclass;
    cls->metaclass = meta.get();
    if (superclass) {
        // Inherited ivars are copied at allocation. Example: a superclass with ["a", "b"] gives
        // ivars ["a", "b"] and ownIvarsFrom 2; after addIvar("c"), class_copyIvarList returns
        // ["c"].
        cls->ivars = superclass->ivars;
        cls->ownIvarsFrom = cls->ivars.size();
    }
    // The class object's isa is the metaclass, so a class message finds the metaclass's methods.
    cls->classObject = std::make_shared<objc_object>(meta.get());
    Class result = cls.get();
    // Not yet registered: the pair waits under a marked name until registerClassPair.
    classes()[std::string("+") + name] = std::move(cls);
    retiredClasses().push_back(std::move(meta));
    return result;
}

void registerClassPair(Class cls)
{
    if (!cls)
        return;
    std::lock_guard guard(registryLock());
    auto pending = classes().find(std::string("+") + cls->name);
    // Only the exact class parked under the pending name is promoted; an unknown or already
    // registered class is left as it is.
    if (pending == classes().end() || pending->second.get() != cls)
        return;
    auto owned = std::move(pending->second);
    classes().erase(pending);
    classes()[cls->name] = std::move(owned);
}

// This runtime does not lay out memory, so an instance variable is its name.
bool addIvar(Class cls, const char* name)
{
    // class_hasIvar also sees the copied superclass names, so a name the superclass declares is
    // refused.
    if (!cls || !name || class_hasIvar(cls, name))
        return false;
    std::lock_guard guard(registryLock());
    cls->ivars.emplace_back(name);
    return true;
}

}

SEL::SEL(const char* name)
{
    static std::mutex s_lock;
    static std::set<std::string, std::less<>> s_names;
    std::lock_guard guard(s_lock);
    // Set nodes never move on insertion, so the pointer stays valid. Equal texts share one node,
    // which lets == compare pointers; operator< orders by address, not by text. A null name
    // interns as "".
    m_name = &*s_names.emplace(name ? name : "").first;
}

platform::Value objc_object::valueForKey(const std::string& key) const
{
    std::lock_guard guard(m_lock);
    auto it = m_values.find(key);
    return it == m_values.end() ? platform::Value() : it->second;
}

void objc_object::setValueForKey(const std::string& key, platform::Value value)
{
    std::lock_guard guard(m_lock);
    m_values[key] = std::move(value);
}

id objc_object::objectForKey(const std::string& key) const
{
    std::lock_guard guard(m_lock);
    auto it = m_objects.find(key);
    return it == m_objects.end() ? nullptr : it->second;
}

void objc_object::setObjectForKey(const std::string& key, id object)
{
    std::lock_guard guard(m_lock);
    m_objects[key] = std::move(object);
}

Class objc_getClass(const char* name)
{
    if (!name)
        return nullptr;
    std::lock_guard guard(registryLock());
    auto it = classes().find(std::string_view(name));
    return it == classes().end() ? nullptr : it->second.get();
}

Class class_getSuperclass(Class cls) { return cls ? cls->superclass : nullptr; }

bool class_hasIvar(Class cls, const char* name)
{
    if (!cls || !name)
        return false;
    std::lock_guard guard(registryLock());
    for (auto& ivar : cls->ivars) {
        if (ivar == name)
            return true;
    }
    return false;
}

std::vector<std::string> class_copyIvarList(Class cls)
{
    if (!cls)
        return {};
    std::lock_guard guard(registryLock());
    // std::min keeps the start inside the vector, so the result is the class's own ivars.
    return { cls->ivars.begin() + long(std::min(cls->ownIvarsFrom, cls->ivars.size())), cls->ivars.end() };
}

bool class_addMethod(Class cls, SEL selector, IMP implementation, const char* types)
{
    if (!cls || !implementation)
        return false;
    std::lock_guard guard(registryLock());
    // emplace leaves an existing entry untouched and reports false; only the class's own table
    // counts, not inherited methods.
    return cls->methods.emplace(selector, objc_method { selector, implementation, types ? types : "" }).second;
}

IMP class_replaceMethod(Class cls, SEL selector, IMP implementation, const char* types)
{
    if (!cls || !implementation)
        return nullptr;
    std::lock_guard guard(registryLock());
    auto it = cls->methods.find(selector);
    // With no method of its own the class gets one, and null is returned even when an inherited
    // implementation exists. MSHookMessageEx relies on that to tell the two cases apart.
    if (it == cls->methods.end()) {
        cls->methods.emplace(selector, objc_method { selector, implementation, types ? types : "" });
        return nullptr;
    }
    IMP previous = it->second.implementation;
    it->second.implementation = implementation;
    return previous;
}

IMP class_getMethodImplementation(Class cls, SEL selector)
{
    std::lock_guard guard(registryLock());
    auto* method = findMethod(cls, selector);
    return method ? method->implementation : nullptr;
}

bool class_respondsToSelector(Class cls, SEL selector)
{
    return class_getMethodImplementation(cls, selector) != nullptr;
}

// The size argument is ignored, because instances hold their ivars by name.
id class_createInstance(Class cls, size_t)
{
    if (!cls)
        return nullptr;
    return std::make_shared<objc_object>(cls);
}

const char* object_getClassName(const id& object) { return object && object->isa ? object->isa->name.c_str() : "nil"; }
bool respondsToSelector(const id& object, SEL selector)
{
    return object && class_respondsToSelector(object->isa, selector);
}

namespace platform {

MessageValue sendMessage(const id& receiver, SEL selector, const MessageArguments& arguments)
{
    if (!receiver)
        return {};
    IMP implementation = class_getMethodImplementation(receiver->isa, selector);
    if (!implementation) {
        // A class message's receiver has a metaclass as isa, so it prints as "+Name".
        std::fprintf(stderr, "%s%s: unrecognized selector %s\n", receiver->isa->isMeta ? "+" : "-",
            receiver->isa->name.c_str(), selector.c_str());
        return {};
    }
    return implementation(receiver, selector, arguments);
}

MessageValue sendClassMessage(Class cls, SEL selector, const MessageArguments& arguments)
{
    if (!cls)
        return {};
    return sendMessage(cls->classObject, selector, arguments);
}

Class defineClass(const std::string& name, const std::string& superclassName, const std::vector<std::string>& ivars)
{
    // The lock is held across the lookup and the allocation, so two threads cannot both create the
    // same name.
    std::lock_guard guard(registryLock());
    // An existing class is returned as it is, whatever superclass and ivars were asked for.
    if (Class existing = objc_getClass(name.c_str()))
        return existing;
    Class superclass = nullptr;
    if (!superclassName.empty()) {
        superclass = objc_getClass(superclassName.c_str());
        if (!superclass)
            return nullptr;
    }
    Class cls = allocateClassPair(superclass, name.c_str());
    if (!cls)
        return nullptr;
    // addIvar's result is ignored, so a repeated name is added once.
    for (auto& ivar : ivars)
        addIvar(cls, ivar.c_str());
    registerClassPair(cls);
    return cls;
}

void resetRuntime()
{
    std::lock_guard guard(registryLock());
    // Moved pointers leave nulls in the map, which the clear below removes.
    for (auto& [name, cls] : classes())
        retiredClasses().push_back(std::move(cls));
    classes().clear();
}

}

namespace {

platform::ProcessStateReset s_forgetClasses([] { platform::resetRuntime(); });

}
