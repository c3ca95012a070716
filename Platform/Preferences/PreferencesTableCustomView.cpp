#include "PreferencesTableCustomView.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

    std::mutex s_lock;
    std::map<std::string, CustomCellFactory>& cellClasses()
    {
        static std::map<std::string, CustomCellFactory> s_classes;
        return s_classes;
    }

}

void registerCustomCellClass(const std::string& name, CustomCellFactory factory)
{
    std::lock_guard guard(s_lock);
    cellClasses()[name] = std::move(factory);
}

std::shared_ptr<UITableViewCell> makeCustomCell(const std::string& name, PSSpecifier& specifier)
{
    CustomCellFactory factory;
    {
        std::lock_guard guard(s_lock);
        auto it = cellClasses().find(name);
        if (it == cellClasses().end())
            return nullptr;
        factory = it->second;
    }
    return factory(specifier);
}

}
