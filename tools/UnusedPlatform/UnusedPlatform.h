#pragma once

// The check that every public Platform function has a caller. The stand-ins under Platform/ and our
// own code under Simulator/ offer what the pieces call and no more, so a function declared public in
// a header under Platform/ or Simulator/ that no program code calls is either dead or needs its
// reason written down:
//
//     SBStatusBarServer::addItem    the tweak's hook names it through the object runtime
//
// Program code is every source under App/, Tweak/, SettingsPane/, Contract/, Device/, Simulator/ and
// Platform/, except the header that declares the function and the source of the same name beside it
// (a function used only in its own file need not be public). Tests, bench and fuzz do not count.
//
// The check goes by name: a function counts as called when its name occurs in code as a call
// (`name(`), after `.`, `->` or `::`, or with its address taken. Overloads and overrides share
// their name, so they count as used with it; constructors, destructors, operators and overrides are
// not listed at all.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace unused_platform {

struct Function {
    std::string name; // qualified by its classes, such as "Reachability::check"
    std::string file; // the header, relative to the tree
    int line;
};

struct Allowed {
    std::string name;
    std::string reason;
    int line;
};

struct Report {
    std::vector<Function> unused; // unused and not allowed
    std::vector<Allowed> stale; // allowed, but now used or gone
    std::size_t publicFunctions = 0; // distinct qualified names
};

// The public functions a header declares.
std::vector<Function> declaredFunctions(const std::string& header, const std::string& file);

// The names a source uses: called, reached through `.`, `->` or `::`, or with their address taken.
std::vector<std::string> usedNames(const std::string& source);

// Parses an allowed list ("Class::name  reason" a line, '#' comments); on a line with no reason
// gives nullopt and says why in `error`.
std::optional<std::vector<Allowed>> parseAllowed(const std::string& text, std::string& error);

Report check(const std::filesystem::path& root, const std::vector<Allowed>&);

}
