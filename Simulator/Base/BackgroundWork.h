#pragma once

// Work that a program runs off its main thread and that must be over before the program ends: web
// transfers (from the moment they are started until their completion has run) and background
// threads. Each piece holds a token while it runs; the program can wait until none is held, and a
// host's quit stops them all before its exit handlers free anything a thread might still use.
//
//     auto token = platform::BackgroundWork::begin();
//     std::thread([token] { transfer(); }).detach();   // counted until the last copy of token is gone
//     ...
//     platform::finishBackgroundWork();                  // in a host, before returning from main
//
// A scripted run on the manual clock also waits for the counted work before the clock moves on, so
// a request that a timer starts has its answer before the next timer fires, as on a quick network.

#include <functional>
#include <memory>

namespace platform {

class BackgroundWork {
public:
    // Counted until the last copy is destroyed.
    using Token = std::shared_ptr<const void>;

    static Token begin();
    static size_t count();

    // Whether the program is ending: running transfers abort, new ones fail at once, and sleeps on
    // the platform clock end early so that the threads doing them can finish.
    static bool isStopping();
    static void stop();
    // Back to normal after stop(); for tests, which stop and go on.
    static void resume();

    // Runs `block` on a new thread of its own and returns at once; the thread counts until the block
    // has returned and what it held is gone.
    static void detachThread(std::function<void()> block);

    // Waits until no work is counted or `realTimeout` real seconds have passed; true when none is.
    // On the main thread the main run loop keeps serving its queue (completions land there) while it waits.
    static bool waitUntilIdle(double realTimeout);
};

// What every host does when its user quits, before it returns from main: stops the counted work and
// waits for it, then lets the global queue finish what it holds.
void finishBackgroundWork();

}
