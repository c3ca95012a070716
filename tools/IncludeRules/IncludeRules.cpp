/*
 * Parses the include rules file and checks a source tree against it. parseRules builds the roots,
 * the forbid/allow rules and the "each" parents. check first has scan read every source under the
 * rules' folders and resolve each #include line to a tree-relative file. That one include list
 * then feeds two passes: refusingRule judges each include, and loops finds cycles in the folder
 * graph built from the same list. unruledFolders separately looks for folders an "each" line
 * expects a rule for. loops keeps pointers into the include list, so the list must outlive that
 * pass. The describe overloads turn the findings into printable lines.
 */
#include "IncludeRules.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace include_rules {

namespace {

    namespace fs = std::filesystem;

    // Only these extensions are scanned; a header with any other extension is neither checked nor
    // followed.
    bool isSource(const fs::path& file)
    {
        static const std::set<std::string> kExtensions { ".h", ".hpp", ".c", ".cc", ".cpp", ".mm" };
        return kExtensions.count(file.extension().string()) > 0;
    }

    // Whether `path` (relative to the tree, with '/') is `target` or lies under the folder `target`.
    bool isWithin(const std::string& path, const std::string& target)
    {
        // A target of "." holds every path. The '/' test stops a prefix match on a name: "App/X.h"
        // is within "App", but "AppKit/X.h" is not.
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
        // This is purely lexical, with no filesystem access, so a path outside the root comes out
        // starting with "..".
        return fs::path(file).lexically_normal().lexically_relative(root.lexically_normal()).generic_string();
    }

    // The file of the tree that an include names: the including file's own folder first (quoted
    // includes only), then the roots in order.
    std::optional<std::string> resolve(
        const fs::path& root, const Rules& rules, const fs::path& includer, bool quoted, const std::string& name)
    {
        // Candidates are tried in order and the first existing file wins, so the includer's folder
        // shadows the roots, and earlier roots shadow later ones.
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

    // The rule that refuses `file` including `included`, if one does. Every forbid that holds the file
    // applies, of the allows only the deepest.
    const Rule* refusingRule(const Rules& rules, const std::string& file, const std::string& included)
    {
        // Every allow that holds the file has a folder that is a prefix of it, so the longest from
        // is the deepest. On equal length the strict '>' keeps the earlier rule.
        const Rule* deepestAllow = nullptr;
        for (auto& rule : rules.rules) {
            if (rule.kind == Rule::Kind::Allow && isWithin(file, rule.from)
                && (!deepestAllow || rule.from.size() > deepestAllow->from.size()))
                deepestAllow = &rule;
        }
        for (auto& rule : rules.rules) {
            // Every forbid holding the file is tried, but of the allows only the deepest one; the
            // first refusing rule in file order is returned.
            if (!isWithin(file, rule.from) || (rule.kind == Rule::Kind::Allow && &rule != deepestAllow))
                continue;
            bool listed = std::any_of(
                rule.targets.begin(), rule.targets.end(), [&](auto& target) { return isWithin(included, target); });
            if (rule.kind == Rule::Kind::Forbid && listed)
                return &rule;
            // An allow refuses anything outside its own folder and its targets. With "allow
            // App/Screens -> Platform", App/Screens/A.cpp including App/Engine/X.h is refused.
            if (rule.kind == Rule::Kind::Allow && !listed && !isWithin(included, rule.from))
                return &rule;
        }
        return nullptr;
    }

    std::vector<fs::path> sourcesUnder(const fs::path& folder)
    {
        std::vector<fs::path> files;
        std::error_code ec;
        // An error, including a missing folder, ends the walk quietly with whatever was found so
        // far.
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file() && isSource(it->path()))
                files.push_back(it->path());
        }
        return files;
    }

    // Every include of the rules' folders that names a file of the tree; `rule` left empty.
    std::vector<Violation> scan(const fs::path& root, const Rules& rules)
    {
        // Nested rule folders would list the same file twice; the set of paths removes such
        // duplicates and also sorts the files, so includes come out in a fixed order.
        std::set<std::string> folders;
        for (auto& rule : rules.rules)
            folders.insert(rule.from);
        std::set<fs::path> files;
        for (auto& folder : folders) {
            for (auto& file : sourcesUnder(root / folder))
                files.insert(file);
        }

        // Group 1 is the opening delimiter, which tells quoted includes from angle ones, and group
        // 2 is the name between the delimiters.
        static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
        std::vector<Violation> includes;
        for (auto& file : files) {
            std::ifstream input(file);
            std::string relative = relativeTo(root, file);
            std::string line;
            for (int number = 1; std::getline(input, line); ++number) {
                std::smatch match;
                if (!std::regex_search(line, match, kInclude))
                    continue;
                // Includes that resolve to no file of the tree, such as system headers, are
                // dropped here and never checked.
                if (auto included = resolve(root, rules, file, match[1] == "\"", match[2]))
                    includes.push_back({ relative, number, *included, {} });
            }
        }
        return includes;
    }

    // The deepest folder a rule names that holds `path`; empty when none does.
    std::string folderOf(const Rules& rules, const std::string& path)
    {
        // Since every matching from is a prefix of the path, the longest one is the deepest
        // folder.
        std::string deepest;
        for (auto& rule : rules.rules) {
            if (rule.from.size() > deepest.size() && isWithin(path, rule.from))
                deepest = rule.from;
        }
        return deepest;
    }

    // One loop for each group of folders that reach each other through their includes: the shortest
    // way round from the group's first folder, with the first include found for each step.
    std::vector<Loop> loops(const Rules& rules, const std::vector<Violation>& includes)
    {
        // There is one edge per ordered pair of folders. emplace keeps the first include seen,
        // which, given the sorted files and increasing lines, is the earliest one. Includes within
        // one folder, or touching no ruled folder, make no edge.
        std::map<std::string, std::map<std::string, const Violation*>> edges;
        for (auto& include : includes) {
            std::string from = folderOf(rules, include.file);
            std::string to = folderOf(rules, include.included);
            if (!from.empty() && !to.empty() && from != to)
                edges[from].emplace(to, &include);
        }
        // For each folder, the way back from each folder it reaches (the previous folder on a
        // shortest way there).
        auto reach = [&](const std::string& start) {
            std::map<std::string, std::string> previous;
            std::deque<std::string> queue { start };
            while (!queue.empty()) {
                std::string folder = queue.front();
                queue.pop_front();
                auto targets = edges.find(folder);
                if (targets == edges.end())
                    continue;
                for (auto& [next, include] : targets->second) {
                    if (previous.emplace(next, folder).second)
                        queue.push_back(next);
                }
            }
            return previous;
        };
        std::vector<Loop> found;
        std::set<std::string> looped;
        std::vector<std::string> folders;
        for (auto& [folder, targets] : edges)
            folders.push_back(folder);
        for (auto& start : folders) {
            if (looped.count(start))
                continue;
            auto previous = reach(start);
            if (!previous.count(start))
                continue;
            Loop loop;
            // Following previous back from start rebuilds the cycle. For A->B->C->A, previous
            // holds B:A, C:B and A:C; the walk prepends A, C, B in turn, giving [B, C, A], and the
            // rotate below turns that into [A, B, C].
            for (std::string folder = start;;) {
                loop.folders.insert(loop.folders.begin(), folder);
                folder = previous[folder];
                if (folder == start)
                    break;
            }
            std::rotate(loop.folders.begin(), loop.folders.end() - 1, loop.folders.end());
            for (size_t i = 0; i < loop.folders.size(); ++i) {
                auto& next = loop.folders[(i + 1) % loop.folders.size()];
                // Each consecutive pair is an edge on the shortest path, so the lookup finds the
                // recorded include; the last step closes the loop back to the first folder.
                loop.steps.push_back(*edges[loop.folders[i]][next]);
            }
            // Every folder that the start reaches and that reaches it back belongs to this loop.
            for (auto& [folder, ignored] : previous) {
                if (reach(folder).count(start))
                    looped.insert(folder);
            }
            found.push_back(std::move(loop));
        }
        return found;
    }

    // For each "each" parent, every direct subfolder holding at least one source needs a rule
    // whose from lies within it. A rule on a deeper folder, such as Platform/Kit/Sub, counts for
    // Platform/Kit.
    std::vector<std::string> unruledFolders(const fs::path& root, const Rules& rules)
    {
        std::vector<std::string> unruled;
        for (auto& parent : rules.each) {
            std::error_code ec;
            std::set<fs::path> subfolders;
            for (fs::directory_iterator it(root / parent, ec), end; !ec && it != end; it.increment(ec)) {
                if (it->is_directory() && !sourcesUnder(it->path()).empty())
                    subfolders.insert(it->path());
            }
            for (auto& subfolder : subfolders) {
                std::string folder = relativeTo(root, subfolder);
                bool ruled = std::any_of(
                    rules.rules.begin(), rules.rules.end(), [&](auto& rule) { return isWithin(rule.from, folder); });
                if (!ruled)
                    unruled.push_back(folder + " (each " + parent + ")");
            }
        }
        return unruled;
    }

}

// Everything after '#' is a comment. A rule's targets can continue onto indented lines, but only
// right after a forbid or allow line, since every other line clears continues. An indented line
// that cannot continue is parsed as a line of its own.
std::optional<Rules> parseRules(const std::string& text, std::string& error)
{
    Rules rules;
    std::istringstream lines(text);
    std::string line;
    bool continues = false; // whether an indented line may add targets to the last rule
    for (int number = 1; std::getline(lines, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string word; words >> word;)
            tokens.push_back(word);
        if (tokens.empty())
            continue;
        // An indented line goes on with the targets of the rule above it.
        if (std::isspace(static_cast<unsigned char>(line[0])) && continues) {
            rules.rules.back().targets.insert(rules.rules.back().targets.end(), tokens.begin(), tokens.end());
            continue;
        }
        continues = false;
        if (tokens[0] == "root" && tokens.size() == 2) {
            rules.roots.push_back(tokens[1]);
            continue;
        }
        if (tokens[0] == "each" && tokens.size() == 2) {
            rules.each.push_back(tokens[1]);
            continue;
        }
        // A forbid lists what it refuses; an allow may list nothing beyond the folder's own files.
        size_t fewestWords = tokens[0] == "forbid" ? 4 : tokens[0] == "allow" ? 3 : 0;
        if (fewestWords > 0 && tokens.size() >= fewestWords && tokens[2] == "->") {
            Rule rule { tokens[0] == "forbid" ? Rule::Kind::Forbid : Rule::Kind::Allow, tokens[1],
                { tokens.begin() + 3, tokens.end() }, number };
            rules.rules.push_back(std::move(rule));
            continues = true;
            continue;
        }
        error = "line " + std::to_string(number)
            + ": expected \"root FOLDER\", \"each FOLDER\", \"forbid FOLDER -> TARGET...\" or "
            + "\"allow FOLDER -> [TARGET...]\"";
        return std::nullopt;
    }
    // A file with only roots, each lines or comments is rejected, since it would check nothing.
    if (rules.rules.empty()) {
        error = "no rules";
        return std::nullopt;
    }
    return rules;
}

// Each include is judged against the rules, with the text of the first refusing rule attached. The
// same include list then feeds the loop search.
Report check(const fs::path& root, const Rules& rules)
{
    Report report;
    auto includes = scan(root, rules);
    for (auto& include : includes) {
        if (auto* rule = refusingRule(rules, include.file, include.included))
            report.refused.push_back({ include.file, include.line, include.included, ruleText(*rule) });
    }
    report.loops = loops(rules, includes);
    report.unruled = unruledFolders(root, rules);
    return report;
}

std::string describe(const Violation& violation)
{
    return violation.file + ":" + std::to_string(violation.line) + ": includes " + violation.included
        + ", which the rule \"" + violation.rule + "\" refuses";
}

std::string describe(const Loop& loop)
{
    std::string text = "a loop between folders:";
    for (auto& folder : loop.folders)
        text += " " + folder + " ->";
    // Repeating the first folder closes the ring: folders [A, B] print as "A -> B -> A (" followed
    // by the steps, separated by "; ".
    text += " " + loop.folders.front() + " (";
    for (size_t i = 0; i < loop.steps.size(); ++i) {
        auto& step = loop.steps[i];
        text += (i ? "; " : "") + step.file + ":" + std::to_string(step.line) + " includes " + step.included;
    }
    return text + ")";
}

// Refused includes come first, then loops, then unruled folders, each group in the order check
// produced it.
std::vector<std::string> describe(const Report& report)
{
    std::vector<std::string> lines;
    for (auto& violation : report.refused)
        lines.push_back(describe(violation));
    for (auto& loop : report.loops)
        lines.push_back(describe(loop));
    for (auto& folder : report.unruled)
        lines.push_back(folder + ": a folder with no rule of its own");
    return lines;
}

}
