#pragma once

// One button of an alert: a title, a style and what choosing it does.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

enum class UIAlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };

class UIAlertAction {
public:
    using Handler = std::function<void(UIAlertAction&)>;

    static std::shared_ptr<UIAlertAction> actionWithTitle(std::string title, UIAlertActionStyle style, Handler handler)
    {
        auto action = std::make_shared<UIAlertAction>();
        action->m_title = std::move(title);
        action->m_style = style;
        action->m_handler = std::move(handler);
        return action;
    }

    const std::string& title() const { return m_title; }
    UIAlertActionStyle style() const { return m_style; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    const Handler& handler() const { return m_handler; }

    // Key-value coding of the action's drawing ("image", "titleTextColor", "imageTintColor"): the
    // values are kept as given and read back by key; null when the key was never set.
    void setValueForKey(std::any value, const std::string& key) { m_values[key] = std::move(value); }
    const std::any* valueForKey(const std::string& key) const
    {
        auto it = m_values.find(key);
        return it == m_values.end() ? nullptr : &it->second;
    }

private:
    std::string m_title;
    UIAlertActionStyle m_style { UIAlertActionStyle::Default };
    bool m_enabled { true };
    Handler m_handler;
    std::map<std::string, std::any> m_values;
};
