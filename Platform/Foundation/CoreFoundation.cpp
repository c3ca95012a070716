/*
 * Backs the CoreFoundation calls with reference-counted heap objects. Creating an object gives it
 * one reference, and CFRelease frees it when the count reaches zero. The readers return a null
 * value or an empty string for a null reference.
 */
#include "CoreFoundation.h"

extern "C" void CFRelease(CFTypeRef object)
{
    if (!object)
        return;
    auto* cf = const_cast<__CFObject*>(static_cast<const __CFObject*>(object));
    // The decrement is atomic, so exactly one releasing thread sees zero and deletes.
    if (--cf->retainCount == 0)
        delete cf;
}

namespace platform {

CFMutableDictionaryRef createCFDictionary(Value value)
{
    auto* dictionary = new __CFDictionary;
    dictionary->value = std::move(value);
    return dictionary;
}

CFStringRef createCFString(std::string text)
{
    auto* string = new __CFString;
    string->text = std::move(text);
    return string;
}

const Value& valueOf(CFDictionaryRef dictionary) { return dictionary ? dictionary->value : Value::null(); }

std::string textOf(CFStringRef string) { return string ? string->text : std::string(); }

}
