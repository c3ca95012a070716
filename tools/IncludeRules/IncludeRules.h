#pragma once

// The include rules of the source tree and their check. The rules file says where includes are
// looked up and which folder may include which:
//
//     root App                                   # look-up folders, in order, after the file's own
//     forbid Platform -> App Tweak SettingsPane  # no file under Platform includes a file under these
//     allow App/Screens -> Platform App/Engine/BatteryDataManager.h
//                                                # a file under App/Screens includes only files under
//                                                # App/Screens itself and under what is listed (a folder
//                                                # or one file); of the allows that hold a file,
//                                                # the deepest folder's alone applies
//     allow Simulator/Base ->                    # nothing listed: only files under Simulator/Base itself
//     allow Platform/Social -> Simulator/Base    # an indented line goes on with the rule above:
//         Platform/Accounts                      # a second target of the same rule
//     each Platform                              # every folder directly under Platform that holds a
//                                                # source file has a rule of its own
//
// check() reads every source file under the folders the rules name, resolves each #include to a
// file of the tree (includes that name no file of the tree, such as the system's, are not checked)
// and reports each include that a rule refuses, each loop between the rules' folders (a file belongs
// to the deepest folder a rule names), and each folder that an "each" line asks a rule of and that
// has none. The folders' names live in the rules file alone.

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
    std::vector<std::string> each; // folders whose every subfolder has a rule of its own
};

struct Violation {
    std::string file; // relative to the tree
    int line;
    std::string included; // the file of the tree it names, relative to the tree
    std::string rule; // the rule's text
};

// Folders that include each other, round to the first: one include for each step, in order.
struct Loop {
    std::vector<std::string> folders;
    std::vector<Violation> steps; // `rule` empty
};

struct Report {
    std::vector<Violation> refused;
    std::vector<Loop> loops;
    std::vector<std::string> unruled; // "FOLDER (each PARENT)"
    bool clean() const { return refused.empty() && loops.empty() && unruled.empty(); }
};

// Parses a rules file; on a malformed line gives nullopt and says why in `error`.
std::optional<Rules> parseRules(const std::string& text, std::string& error);

// Checks every source file under the rules' folders in the tree at `root`.
Report check(const std::filesystem::path& root, const Rules&);

std::string describe(const Violation&);
std::string describe(const Loop&);
// Every finding of the report, one line each.
std::vector<std::string> describe(const Report&);

}
