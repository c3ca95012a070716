#include "NSThread.h"

#include <Base/BackgroundWork.h>

#include <thread>

void NSThread::detachNewThreadWithBlock(std::function<void()> block)
{
    auto token = platform::BackgroundWork::begin();
    std::thread([block = std::move(block), token = std::move(token)]() mutable {
        block();
        // Whatever the block held goes before the thread stops counting.
        block = nullptr;
        token.reset();
    }).detach();
}
