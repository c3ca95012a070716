#pragma once

// Property lists through libplist: XML and binary on read, XML on write. A file that is missing,
// truncated or not a property list reads as nullopt; callers that need a dictionary check the type.

#include "Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::optional<Value> propertyListFromBytes(std::string_view bytes);
std::string propertyListXml(const Value&);

std::optional<Value> readPropertyList(std::string_view devicePath);
// The file's root when it is a dictionary, otherwise nullopt ("not a readable dictionary").
std::optional<Value> readDictionary(std::string_view devicePath);
bool writePropertyListAtomically(std::string_view devicePath, const Value&);

}
