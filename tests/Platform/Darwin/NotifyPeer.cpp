// A small program of the device, for the notify center's tests; the device root comes from the
// environment:
//
//   NotifyPeer post NAME            posts NAME; exits 0 when the post succeeded
//   NotifyPeer observe NAME         observes NAME, prints "ready", and prints "received NAME" and exits 0
//                                   when it arrives (exit 1 after ten seconds without it)
//   NotifyPeer observe-all PREFIX N observes PREFIX.0 ... PREFIX.N-1, prints "ready", takes its time
//                                   over each delivery, and prints "all received" and exits 0 once every
//                                   name has come (exit 1 after sixty seconds)
//   NotifyPeer post-all PREFIX N    posts PREFIX.0 ... PREFIX.N-1 as fast as it can; exits 0 when every
//                                   post succeeded
//   NotifyPeer observe-stuck NAME   observes NAME, prints "ready" and never serves its run loop

#include <Base/RunLoop.h>
#include <Darwin/NotifyCenter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

int s_received = 0;
std::set<std::string> s_names;

void received(CFNotificationCenterRef, void*, CFStringRef name, const void*, CFDictionaryRef)
{
    ++s_received;
    std::printf("received %s\n", platform::textOf(name).c_str());
    std::fflush(stdout);
}

void receivedOneOfMany(CFNotificationCenterRef, void*, CFStringRef name, const void*, CFDictionaryRef)
{
    s_names.insert(platform::textOf(name));
    // A slow observer: the posts pile up in its queue meanwhile.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void ready()
{
    std::printf("ready\n");
    std::fflush(stdout);
}

std::string nameOf(const std::string& prefix, int index) { return prefix + "." + std::to_string(index); }

}

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    std::string command = argv[1];
    platform::RunLoop::main().claimCurrentThread();
    auto observe = [](const std::string& name, CFNotificationCallback callback) {
        CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), nullptr, callback, name, nullptr,
            CFNotificationSuspensionBehaviorDeliverImmediately);
    };
    if (command == "post")
        return notify_post(argv[2]) == NOTIFY_STATUS_OK ? 0 : 1;
    if (command == "observe") {
        observe(argv[2], received);
        ready();
        return platform::RunLoop::main().runUntil([] { return s_received > 0; }, 10.0) ? 0 : 1;
    }
    if (command == "observe-stuck") {
        observe(argv[2], received);
        ready();
        for (;;)
            ::pause();
    }
    if (argc != 4)
        return 2;
    int count = std::atoi(argv[3]);
    if (command == "post-all") {
        bool allPosted = true;
        for (int index = 0; index < count; ++index)
            allPosted = notify_post(nameOf(argv[2], index).c_str()) == NOTIFY_STATUS_OK && allPosted;
        return allPosted ? 0 : 1;
    }
    if (command == "observe-all") {
        for (int index = 0; index < count; ++index)
            observe(nameOf(argv[2], index), receivedOneOfMany);
        ready();
        bool all = platform::RunLoop::main().runUntil([count] { return int(s_names.size()) == count; }, 60.0);
        std::printf(all ? "all received\n" : "received %zu\n", s_names.size());
        std::fflush(stdout);
        return all ? 0 : 1;
    }
    return 2;
}
