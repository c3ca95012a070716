#pragma once

// Look-up of C symbols by name in the process's global scope (dlsym with the default handle). All
// look-ups of the system go through lookupSymbol, so a test can make a name missing.

#include <functional>
#include <string>

namespace platform {

void* lookupSymbol(const std::string& name);

// Replaces the look-up; pass nullptr to restore dlsym.
void setSymbolLookup(std::function<void*(const std::string&)>);

}
