// include-rules SOURCE_TREE [RULES_FILE]: checks the tree's includes against its rules file
// (include-rules.txt at the tree's top by default). Prints each refused include, each loop between
// folders and each folder without the rule it should have, and exits with 1 when there is one, 2 when
// the rules cannot be read.

#include "IncludeRules.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: include-rules SOURCE_TREE [RULES_FILE]\n";
        return 2;
    }
    std::filesystem::path tree = argv[1];
    std::filesystem::path rulesFile = argc == 3 ? std::filesystem::path(argv[2]) : tree / "include-rules.txt";
    std::ifstream input(rulesFile);
    if (!input) {
        std::cerr << "include-rules: cannot read " << rulesFile.string() << "\n";
        return 2;
    }
    std::stringstream text;
    text << input.rdbuf();
    std::string error;
    auto rules = include_rules::parseRules(text.str(), error);
    if (!rules) {
        std::cerr << rulesFile.string() << ": " << error << "\n";
        return 2;
    }
    auto findings = include_rules::describe(include_rules::check(tree, *rules));
    for (auto& finding : findings)
        std::cout << finding << "\n";
    if (!findings.empty()) {
        std::cout << findings.size() << " finding(s) against " << rulesFile.filename().string()
                  << "; change the include or, where the edge is meant, the rules file\n";
        return 1;
    }
    return 0;
}
