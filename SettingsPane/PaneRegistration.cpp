// Makes the bundle's principal class known to the Settings application when the bundle's library loads.
#include "tamsioCustomCell.h"
#include "tamsioSettingsController.h"

namespace {

__attribute__((constructor)) void registerPrincipalClass()
{
    platform::registerListControllerClass(
        "tamsioSettingsController", [] { return std::make_shared<tamsioSettingsController>(); });
    platform::registerCustomCellClass(
        "tamsioCustomCell", [](PSSpecifier& specifier) { return std::make_shared<tamsioCustomCell>(specifier); });
}

}
