// A small program of the device: "NotifyPeer post NAME" posts NAME on the Darwin center;
// "NotifyPeer observe NAME" observes NAME, prints "ready", and prints "received NAME" and exits 0
// when it arrives (exit 1 after ten seconds without it). The device root comes from the environment.

#include <Darwin/NotifyCenter.h>
#include <Foundation/RunLoop.h>

#include <cstdio>
#include <string>

namespace {

int s_received = 0;

void received(CFNotificationCenterRef, void*, CFStringRef name, const void*, CFDictionaryRef)
{
    ++s_received;
    std::printf("received %s\n", platform::textOf(name).c_str());
    std::fflush(stdout);
}

}

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    std::string command = argv[1];
    platform::RunLoop::main().claimCurrentThread();
    if (command == "post")
        return notify_post(argv[2]) == NOTIFY_STATUS_OK ? 0 : 1;
    if (command != "observe")
        return 2;
    CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), nullptr, received, argv[2], nullptr,
        CFNotificationSuspensionBehaviorDeliverImmediately);
    std::printf("ready\n");
    std::fflush(stdout);
    return platform::RunLoop::main().runUntil([] { return s_received > 0; }, 10.0) ? 0 : 1;
}
