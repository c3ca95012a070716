#pragma once

// One row of a Settings pane: its name, identifier, cell type and properties (key, default,
// PostNotification, footerText, ...), the getter, setter or button action it names by selector, and
// for option lists the titles of its values.

#include <Base/Value.h>

#include <memory>
#include <string>

class PSSpecifier {
public:
    explicit PSSpecifier(platform::Value properties);

    std::string name() const { return m_properties["label"].stringValue(); }
    void setName(const std::string& name) { m_properties.set("label", platform::Value(name)); }
    std::string identifier() const;
    std::string cellType() const { return m_properties["cell"].stringValue(); }
    const platform::Value& properties() const { return m_properties; }
    const platform::Value& propertyForKey(const std::string& key) const { return m_properties[key]; }
    void setPropertyForKey(platform::Value value, const std::string& key) { m_properties.set(key, std::move(value)); }

    // Selector names of the row's setter, getter and button action; empty when none.
    std::string setterName() const { return m_properties["set"].stringValue(); }
    std::string getterName() const { return m_properties["get"].stringValue(); }
    std::string actionName() const { return m_properties["action"].stringValue(); }

    // Value text -> title, for option lists; null when the row has none.
    const platform::Value& titleDictionary() const { return m_titleDictionary; }
    void setTitleDictionary(platform::Value titles) { m_titleDictionary = std::move(titles); }

private:
    platform::Value m_properties;
    platform::Value m_titleDictionary;
};
