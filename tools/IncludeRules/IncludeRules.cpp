#include "IncludeRules.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace include_rules {

namespace {

    namespace fs = std::filesystem;

    bool isSource(const fs::path& file)
    {
        static const std::set<std::string> kExtensions { ".h", ".hpp", ".c", ".cc", ".cpp", ".mm" };
        return kExtensions.count(file.extension().string()) > 0;
    }

    // Whether `path` (relative to the tree, with '/') is `target` or lies under the folder `target`.
    bool isWithin(const std::string& path, const std::string& target)
    {
        if (target == "." || path == target)
            return true;
        return path.size() > target.size() && path.compare(0, target.size(), target) == 0 && path[target.size()] == '/';
    }

    std::string ruleText(const Rule& rule)
    {
        std::string text = (rule.kind == Rule::Kind::Forbid ? "forbid " : "allow ") + rule.from + " ->";
        for (auto& target : rule.targets)
            text += " " + target;
        return text;
    }

    std::string relativeTo(const fs::path& root, const fs::path& file)
    {
        return fs::path(file).lexically_normal().lexically_relative(root.lexically_normal()).generic_string();
    }

    // The file of the tree that an include names: the including file's own folder first (quoted
    // includes only), then the roots in order.
    std::optional<std::string> resolve(
        const fs::path& root, const Rules& rules, const fs::path& includer, bool quoted, const std::string& name)
    {
        std::vector<fs::path> candidates;
        if (quoted)
            candidates.push_back(includer.parent_path() / name);
        for (auto& folder : rules.roots)
            candidates.push_back(root / folder / name);
        for (auto& candidate : candidates) {
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec)) {
                std::string relative = relativeTo(root, candidate);
                // An include that climbs out of the tree is not the tree's business.
                if (relative.rfind("..", 0) != 0)
                    return relative;
            }
        }
        return std::nullopt;
    }

    // The rule that refuses `file` including `included`, if one does.
    const Rule* refusingRule(const Rules& rules, const std::string& file, const std::string& included)
    {
        for (auto& rule : rules.rules) {
            if (!isWithin(file, rule.from))
                continue;
            bool listed = std::any_of(
                rule.targets.begin(), rule.targets.end(), [&](auto& target) { return isWithin(included, target); });
            if (rule.kind == Rule::Kind::Forbid && listed)
                return &rule;
            if (rule.kind == Rule::Kind::Allow && !listed && !isWithin(included, rule.from))
                return &rule;
        }
        return nullptr;
    }

}

std::optional<Rules> parseRules(const std::string& text, std::string& error)
{
    Rules rules;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string word; words >> word;)
            tokens.push_back(word);
        if (tokens.empty())
            continue;
        if (tokens[0] == "root" && tokens.size() == 2) {
            rules.roots.push_back(tokens[1]);
            continue;
        }
        // A forbid lists what it refuses; an allow may list nothing beyond the folder's own files.
        size_t fewestWords = tokens[0] == "forbid" ? 4 : tokens[0] == "allow" ? 3 : 0;
        if (fewestWords > 0 && tokens.size() >= fewestWords && tokens[2] == "->") {
            Rule rule { tokens[0] == "forbid" ? Rule::Kind::Forbid : Rule::Kind::Allow, tokens[1],
                { tokens.begin() + 3, tokens.end() }, number };
            rules.rules.push_back(std::move(rule));
            continue;
        }
        error = "line " + std::to_string(number) + ": expected \"root FOLDER\", \"forbid FOLDER -> TARGET...\" or "
            + "\"allow FOLDER -> [TARGET...]\"";
        return std::nullopt;
    }
    if (rules.rules.empty()) {
        error = "no rules";
        return std::nullopt;
    }
    return rules;
}

std::vector<Violation> check(const fs::path& root, const Rules& rules)
{
    std::set<std::string> folders;
    for (auto& rule : rules.rules)
        folders.insert(rule.from);
    std::set<fs::path> files;
    for (auto& folder : folders) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root / folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file() && isSource(it->path()))
                files.insert(it->path());
        }
    }

    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Violation> violations;
    for (auto& file : files) {
        std::ifstream input(file);
        std::string relative = relativeTo(root, file);
        std::string line;
        for (int number = 1; std::getline(input, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, kInclude))
                continue;
            auto included = resolve(root, rules, file, match[1] == "\"", match[2]);
            if (!included)
                continue;
            if (auto* rule = refusingRule(rules, relative, *included))
                violations.push_back({ relative, number, *included, ruleText(*rule) });
        }
    }
    return violations;
}

std::string describe(const Violation& violation)
{
    return violation.file + ":" + std::to_string(violation.line) + ": includes " + violation.included
        + ", which the rule \"" + violation.rule + "\" refuses";
}

}
