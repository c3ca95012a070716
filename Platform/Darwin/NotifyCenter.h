#pragma once

// The Darwin notify center: names without payload, posted by any process of the device and
// delivered to every process that observes them, the poster included. Each observing process binds
// one datagram socket in the device's ".device/run/" folder (a folder only the device's user can
// enter); a post sends the name to every socket there. Callbacks always run on the main run loop,
// never inside the post, as on the platform:
//
//     CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), nullptr, callback,
//         "com.example.changed", nullptr, CFNotificationSuspensionBehaviorCoalesce);
//     notify_post("com.example.changed"); // callback runs at the next turn of the main run loop

#include <Foundation/CoreFoundation.h>

#include <cstdint>
#include <string>

struct __CFNotificationCenter;
using CFNotificationCenterRef = __CFNotificationCenter*;

enum CFNotificationSuspensionBehavior {
    CFNotificationSuspensionBehaviorDrop = 1,
    CFNotificationSuspensionBehaviorCoalesce = 2,
    CFNotificationSuspensionBehaviorHold = 3,
    CFNotificationSuspensionBehaviorDeliverImmediately = 4
};

// The name is a string object that lives for the call only; object and userInfo are always null on
// the Darwin center.
using CFNotificationCallback = void (*)(
    CFNotificationCenterRef center, void* observer, CFStringRef name, const void* object, CFDictionaryRef userInfo);

CFNotificationCenterRef CFNotificationCenterGetDarwinNotifyCenter();
// Each call adds one registration, and each registration is called once per delivered post. An
// empty name, or one longer than platform::kMaximumNotifyNameLength, is refused.
void CFNotificationCenterAddObserver(CFNotificationCenterRef, const void* observer, CFNotificationCallback,
    const std::string& name, const void* object, CFNotificationSuspensionBehavior);
// Removes the observer's registrations for `name` (an empty name: for every name).
void CFNotificationCenterRemoveObserver(
    CFNotificationCenterRef, const void* observer, const std::string& name, const void* object);
void CFNotificationCenterRemoveEveryObserver(CFNotificationCenterRef, const void* observer);
// Object and userInfo are not carried by the Darwin center; the name alone travels.
//
// A post reaches every process that observes the name: when a process's queue is full, the post
// waits (briefly) for it to make room rather than drop the name. Posts of one name that a process
// has not yet been handed may reach it as one, as on the platform; each distinct name arrives.
void CFNotificationCenterPostNotification(CFNotificationCenterRef, const std::string& name, const void* object,
    CFDictionaryRef userInfo, bool deliverImmediately);

constexpr uint32_t NOTIFY_STATUS_OK = 0;
constexpr uint32_t NOTIFY_STATUS_INVALID_NAME = 1;
constexpr uint32_t NOTIFY_STATUS_FAILED = 1000000;

// Posts a name on the Darwin center. NOTIFY_STATUS_FAILED when the device's run folder cannot be
// used (a link, another user's) or a process that listens could not be given the name in time;
// entries of the run folder that are not sockets of this user are never sent to.
uint32_t notify_post(const char* name);

namespace platform {

constexpr size_t kMaximumNotifyNameLength = 1024;

// Has this process read the device's settings again only when the device posts their change
// (DeviceSettings::changedNotification, delivered on the main run loop), instead of looking at the
// file on every read. False, and nothing changed, when the process cannot listen to the center.
bool observeDeviceSettingsChanges();

// Drops every registration of this process and what waits for delivery to them; for tests that
// start from a clean center.
void removeAllDarwinObservers();

// How long a post waits, in all, for one process whose queue is full (2 s unless changed); for tests.
void setDarwinReceiverWait(double seconds);

}
