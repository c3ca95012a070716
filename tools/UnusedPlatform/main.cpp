// unused-platform SOURCE_TREE [ALLOWED_FILE]: lists the public Platform functions that no program
// code calls and that the allowed list (tools/UnusedPlatform/allowed.txt by default) gives no reason
// for, and the listed ones that are now used or gone. Exits with 1 when there is one, 2 when the
// list cannot be read.

#include "UnusedPlatform.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: unused-platform SOURCE_TREE [ALLOWED_FILE]\n";
        return 2;
    }
    std::filesystem::path tree = argv[1];
    std::filesystem::path allowedFile
        = argc == 3 ? std::filesystem::path(argv[2]) : tree / "tools/UnusedPlatform/allowed.txt";
    std::ifstream input(allowedFile);
    if (!input) {
        std::cerr << "unused-platform: cannot read " << allowedFile.string() << "\n";
        return 2;
    }
    std::stringstream text;
    text << input.rdbuf();
    std::string error;
    auto allowed = unused_platform::parseAllowed(text.str(), error);
    if (!allowed) {
        std::cerr << allowedFile.string() << ": " << error << "\n";
        return 2;
    }
    auto report = unused_platform::check(tree, *allowed);
    for (auto& function : report.unused)
        std::cout << function.file << ":" << function.line << ": " << function.name
                  << " has no caller in program code\n";
    for (auto& entry : report.stale)
        std::cout << allowedFile.filename().string() << ":" << entry.line << ": " << entry.name
                  << " is listed but is now used or gone\n";
    std::cout << report.publicFunctions << " public Platform function(s), " << allowed->size() << " listed as unused\n";
    if (!report.unused.empty() || !report.stale.empty()) {
        std::cout << report.unused.size() + report.stale.size()
                  << " problem(s); remove the unused function or list it with its reason, and keep the list true\n";
        return 1;
    }
    return 0;
}
