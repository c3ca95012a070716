/*
 * Counts initialize calls in an atomic counter, which a process-state reset sets back to zero.
 */
#include "AdNetworkKit.h"

#include <Base/ProcessState.h>
#include <atomic>

namespace {
std::atomic<int> s_initializations { 0 };
}

void AdNetworkKit::initialize() { ++s_initializations; }

int AdNetworkKit::initializeCount() { return s_initializations; }

void AdNetworkKit::reset() { s_initializations = 0; }

namespace {

platform::ProcessStateReset s_forgetInitializations([] { AdNetworkKit::reset(); });

}
