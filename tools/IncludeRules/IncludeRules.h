#pragma once

// The include rules of the source tree and their check. The rules file says where includes are
// looked up and which folder may include which:
//
//     root App                                   # look-up folders, in order, after the file's own
//     forbid Platform -> App Tweak SettingsPane  # no file under Platform includes a file under these
//     allow App/Screens -> Platform App/Engine/BatteryDataManager.h
//                                                # a file under App/Screens includes only files under
//                                                # App/Screens itself and under what is listed (a folder
//                                                # or one file)
//     allow Platform/Base ->                     # nothing listed: only files under Platform/Base itself
//
// check() reads every source file under the folders the rules name, resolves each #include to a
// file of the tree (includes that name no file of the tree, such as the system's, are not checked)
// and reports each include that a rule refuses.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace include_rules {

struct Rule {
    enum class Kind { Forbid, Allow };
    Kind kind;
    std::string from;
    std::vector<std::string> targets;
    int line;
};

struct Rules {
    std::vector<std::string> roots;
    std::vector<Rule> rules;
};

struct Violation {
    std::string file; // relative to the tree
    int line;
    std::string included; // the file of the tree it names, relative to the tree
    std::string rule; // the rule's text
};

// Parses a rules file; on a malformed line gives nullopt and says why in `error`.
std::optional<Rules> parseRules(const std::string& text, std::string& error);

// Checks every source file under the rules' folders in the tree at `root`.
std::vector<Violation> check(const std::filesystem::path& root, const Rules&);

std::string describe(const Violation&);

}
