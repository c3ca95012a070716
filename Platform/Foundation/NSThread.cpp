/*
 * Starts detached threads by handing each block unchanged to
 * platform::BackgroundWork::detachThread.
 */
#include "NSThread.h"

#include <Base/BackgroundWork.h>

void NSThread::detachNewThreadWithBlock(std::function<void()> block)
{
    platform::BackgroundWork::detachThread(std::move(block));
}
