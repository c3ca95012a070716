#pragma once

// The few CoreFoundation object types that C interfaces hand across (IOKit's property dictionaries,
// the Darwin notify center's names). An object is made with one reference, which CFRelease drops,
// freeing the object.

#include <Base/Value.h>

#include <atomic>

struct __CFObject {
    virtual ~__CFObject() = default;
    mutable std::atomic<long> retainCount { 1 };
};

// A dictionary object wrapping a platform value.
struct __CFDictionary : __CFObject {
    platform::Value value;
};

// A string object.
struct __CFString : __CFObject {
    std::string text;
};

using CFTypeRef = const void*;
using CFDictionaryRef = const __CFDictionary*;
using CFMutableDictionaryRef = __CFDictionary*;
using CFStringRef = const __CFString*;
using CFAllocatorRef = const void*;
using CFIndex = long;
using CFOptionFlags = unsigned long;

constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

extern "C" {
void CFRelease(CFTypeRef);
}

namespace platform {

// Creates a dictionary object holding `value` (retain count 1; the caller releases it).
CFMutableDictionaryRef createCFDictionary(Value value);
// A new string object (retain count 1).
CFStringRef createCFString(std::string text);
// Reads back the value of a dictionary object; null for a null reference.
const Value& valueOf(CFDictionaryRef);
std::string textOf(CFStringRef);

}
