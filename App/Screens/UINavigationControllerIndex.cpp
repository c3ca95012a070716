#include "UINavigationControllerIndex.h"

#include <Base/Value.h>

namespace {

// The address of this constant is the storage key.
const char* const ObjectTag = "ObjectTag";

}

unsigned long controllerIndex(const UINavigationController& navigationController)
{
    auto* stored = navigationController.associatedObject(&ObjectTag);
    if (!stored)
        return 0;
    auto* number = std::any_cast<platform::Value>(stored);
    // The number is stored in 64 bits; reading it back as such keeps the whole unsigned value.
    return number ? static_cast<unsigned long>(number->longLongValue()) : 0;
}

void setControllerIndex(UINavigationController& navigationController, unsigned long index)
{
    navigationController.setAssociatedObject(&ObjectTag, platform::Value(static_cast<long long>(index)));
}
