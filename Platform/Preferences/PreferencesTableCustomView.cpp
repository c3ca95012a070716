/*
 * Keeps a process-wide registry of custom cell factories by class name, made on first use and
 * never destroyed, so pane libraries can register while loading. makeCustomCell passes the row to
 * the factory registered under the name.
 */
#include "PreferencesTableCustomView.h"

#include <Base/ClassRegistry.h>

namespace platform {

namespace {

    ClassRegistry<UITableViewCell, PSSpecifier&>& cellClasses()
    {
        static auto* s_classes = new ClassRegistry<UITableViewCell, PSSpecifier&>;
        return *s_classes;
    }

}

void registerCustomCellClass(const std::string& name, CustomCellFactory factory)
{
    cellClasses().add(name, std::move(factory));
}

std::shared_ptr<UITableViewCell> makeCustomCell(const std::string& name, PSSpecifier& specifier)
{
    return cellClasses().make(name, specifier);
}

}
