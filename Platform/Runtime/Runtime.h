#pragma once

// The object runtime: classes registered by name with a superclass, method tables keyed by selector
// text, instance variables by name with key-value coding, and message sends. Every implementation
// receives the receiver and the selector first, then the message's arguments, so one C function can
// serve as a method and a hook can call the implementation it replaced:
//
//     Class cls = objc_getClass("SpringBoard");
//     class_addMethod(cls, "respringDevice", respringDevice, "v@:");
//     objc_msgSend(springBoard, "respringDevice");
//
// This library is shared: a host, its tweaks and its plug-ins see one registry.

#include "MessageValue.h"

#include <Base/Value.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct objc_class;
using Class = objc_class*;

// A selector: its text, interned so selectors compare by identity.
class SEL {
public:
    SEL()
        : SEL("")
    {
    }
    SEL(const char* name);
    SEL(const std::string& name)
        : SEL(name.c_str())
    {
    }
    const std::string& name() const { return *m_name; }
    const char* c_str() const { return m_name->c_str(); }
    bool operator==(const SEL& other) const { return m_name == other.m_name; }
    bool operator<(const SEL& other) const { return m_name < other.m_name; }

private:
    const std::string* m_name;
};

using IMP = platform::MessageValue (*)(const id& self, SEL cmd, const platform::MessageArguments& arguments);

// An instance: its class, its instance variables (plain values or objects, by name) and, for
// objects that stand for a C++ object of the platform layer, that object.
struct objc_object : std::enable_shared_from_this<objc_object> {
    explicit objc_object(Class cls)
        : isa(cls)
    {
    }
    virtual ~objc_object() = default;
    objc_object(const objc_object&) = delete;
    objc_object& operator=(const objc_object&) = delete;

    Class isa;
    std::shared_ptr<void> native;

    // Key-value coding by instance-variable name. A value set under a name the class does not
    // declare is still kept (as the platform's setValue:forUndefinedKey: of a dictionary-backed
    // object would), so hosts can attach state.
    platform::Value valueForKey(const std::string& key) const;
    void setValueForKey(const std::string& key, platform::Value);
    id objectForKey(const std::string& key) const;
    void setObjectForKey(const std::string& key, id);

private:
    mutable std::mutex m_lock;
    platform::Dictionary m_values;
    std::map<std::string, id, std::less<>> m_objects;
};

struct objc_method {
    SEL name;
    IMP implementation;
    std::string types;
};

struct objc_class {
    std::string name;
    Class superclass { nullptr };
    Class metaclass { nullptr };
    bool isMeta { false };
    // Every instance variable, the superclass's first; the class's own start at ownIvarsFrom.
    std::vector<std::string> ivars;
    size_t ownIvarsFrom { 0 };
    std::map<SEL, objc_method> methods;
    // The object a class message is sent to.
    id classObject;
};

// The registered class of that name, or null.
Class objc_getClass(const char* name);

Class class_getSuperclass(Class);
bool class_hasIvar(Class, const char* name);
// The names of the instance variables the class itself declares (not its superclasses'), in the
// order they were added; empty for a null class.
std::vector<std::string> class_copyIvarList(Class);
// Adds a method the class itself does not have yet (an inherited one may be overridden); false when
// it already has one of that name.
bool class_addMethod(Class, SEL, IMP, const char* types);
// Replaces the class's own method or adds one; returns the previous own implementation, or null.
IMP class_replaceMethod(Class, SEL, IMP, const char* types);
// The implementation the class would run for the selector, inherited ones included; null when none.
IMP class_getMethodImplementation(Class, SEL);
bool class_respondsToSelector(Class, SEL);
id class_createInstance(Class, size_t extraBytes = 0);

const char* object_getClassName(const id&);
bool respondsToSelector(const id&, SEL);

namespace platform {

// Sends a message: looks the selector up in the receiver's class and its ancestors and runs it. A nil
// receiver answers nil; a selector no class answers is reported on standard error and answers nil.
MessageValue sendMessage(const id& receiver, SEL, const MessageArguments& = {});
// A class message (alloc, sharedInstance, currentDevice, ...).
MessageValue sendClassMessage(Class, SEL, const MessageArguments& = {});

// Registers a class with its methods in one call; classes whose superclass name is unknown are
// refused (null). Already registered names give the existing class.
Class defineClass(
    const std::string& name, const std::string& superclassName, const std::vector<std::string>& ivars = {});

// Forgets every class; for tests that build their own classes.
void resetRuntime();

}

template <typename... Arguments>
platform::MessageValue objc_msgSend(const id& receiver, SEL selector, Arguments&&... arguments)
{
    return platform::sendMessage(receiver, selector,
        platform::MessageArguments { platform::MessageValue(std::forward<Arguments>(arguments))... });
}
