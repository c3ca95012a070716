#include "PSSpecifier.h"

PSSpecifier::PSSpecifier(platform::Value properties)
    : m_properties(std::move(properties))
{
    const platform::Array* values = m_properties["validValues"].array();
    const platform::Array* titles = m_properties["validTitles"].array();
    if (values && titles) {
        platform::Dictionary titleDictionary;
        for (size_t i = 0; i < values->size() && i < titles->size(); ++i)
            titleDictionary[(*values)[i].stringValue()] = (*titles)[i];
        m_titleDictionary = std::move(titleDictionary);
    }
}

std::string PSSpecifier::identifier() const
{
    // Rows without an explicit identifier are known by their name, as in the Settings application.
    std::string identifier = m_properties["id"].stringValue();
    return identifier.empty() ? name() : identifier;
}
