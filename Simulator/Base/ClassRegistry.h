#pragma once

// Classes found by name, as the platform makes an object of a class that a property list or a
// program's start names (a pane's principal class, a row's cell class, the application delegate's
// class): a library registers a factory under the class's name, usually when it loads, and a name
// nobody registered makes nothing. Registering a name again replaces its factory, as a class loaded
// again would. Thread-safe; the factory runs outside the registry's lock, so it may register too.
//
//     platform::ClassRegistry<Cell, Row&>& cellClasses()
//     {
//         static auto* s_classes = new platform::ClassRegistry<Cell, Row&>;
//         return *s_classes;
//     }
//     cellClasses().add("tamsioCustomCell", [](Row& row) { return std::make_shared<tamsioCustomCell>(row); });
//     auto cell = cellClasses().make("tamsioCustomCell", row); // null for an unknown name
//
// Reach the registry through a function-local object, as above: libraries register from their load
// constructors, which may run before this library's own statics exist.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

template <typename T, typename... Arguments> class ClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<T>(Arguments...)>;

    void add(const std::string& name, Factory factory)
    {
        std::lock_guard guard(m_lock);
        m_factories[name] = std::move(factory);
    }

    bool contains(const std::string& name) const
    {
        std::lock_guard guard(m_lock);
        return m_factories.count(name) > 0;
    }

    // A new object of the named class, or null when the name is unknown (or its factory gives null).
    std::shared_ptr<T> make(const std::string& name, Arguments... arguments) const
    {
        Factory factory;
        {
            std::lock_guard guard(m_lock);
            auto found = m_factories.find(name);
            if (found == m_factories.end() || !found->second)
                return nullptr;
            factory = found->second;
        }
        return factory(std::forward<Arguments>(arguments)...);
    }

private:
    mutable std::mutex m_lock;
    std::map<std::string, Factory> m_factories;
};

}
