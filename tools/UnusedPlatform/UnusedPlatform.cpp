/*
 * Finds public functions declared in headers under Platform and Simulator that nothing outside
 * their own header/source pair uses. A small tokenizer removes comments, literals and preprocessor
 * lines. Walk then goes over the tokens with a stack of brace scopes and sorts each identifier
 * into a public function declaration, recorded with its enclosing class names, or a use, recorded
 * as the bare word. check walks every source of a fixed list of folders and collects, for each
 * used word, the files using it. It then matches each declaration by its last name part, and
 * reconciles the result with the allow list into unused functions and stale entries. Because
 * matching is by bare name, any outside use of a same-named function marks a declaration used.
 */
#include "UnusedPlatform.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace unused_platform {

namespace {

    namespace fs = std::filesystem;

    // identifier separates words from punctuation and from the placeholder tokens ("\"\"" and "0")
    // that stand in for literals, so a literal's text is never taken as a name.
    struct Token {
        std::string text;
        int line;
        bool identifier;
    };

    bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
    bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    // The code's tokens, without comments, literals and preprocessor lines.
    std::vector<Token> tokenize(const std::string& text)
    {
        std::vector<Token> tokens;
        int line = 1;
        // lineStart stays true until the first non-space character of a line, so '#' starts a
        // directive only as that character.
        bool lineStart = true;
        std::size_t i = 0;
        while (i < text.size()) {
            char c = text[i];
            if (c == '\n') {
                ++line;
                lineStart = true;
                ++i;
                continue;
            }
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
                continue;
            }
            if (c == '#' && lineStart) {
                while (i < text.size() && text[i] != '\n') {
                    // A backslash before a newline continues the directive onto the next line; the
                    // line count still advances.
                    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {
                        ++line;
                        ++i;
                    }
                    ++i;
                }
                continue;
            }
            lineStart = false;
            if (text.compare(i, 2, "//") == 0) {
                while (i < text.size() && text[i] != '\n')
                    ++i;
                continue;
            }
            if (text.compare(i, 2, "/*") == 0) {
                std::size_t end = text.find("*/", i + 2);
                end = end == std::string::npos ? text.size() : end + 2;
                line += static_cast<int>(
                    std::count(text.begin() + static_cast<long>(i), text.begin() + static_cast<long>(end), '\n'));
                i = end;
                continue;
            }
            // The raw string's delimiter is whatever stands between R" and '('. For R"src( ...
            // )src" the closing text is )src", so quotes and parentheses inside do not end it.
            if (c == 'R' && text.compare(i, 2, "R\"") == 0) {
                std::size_t open = text.find('(', i);
                std::string delimiter = ")" + text.substr(i + 2, open - i - 2) + "\"";
                std::size_t end = text.find(delimiter, open);
                end = end == std::string::npos ? text.size() : end + delimiter.size();
                line += static_cast<int>(
                    std::count(text.begin() + static_cast<long>(i), text.begin() + static_cast<long>(end), '\n'));
                i = end;
                tokens.push_back({ "\"\"", line, false });
                continue;
            }
            // Character and string literals end at their matching quote or at a newline, and a
            // backslash skips the character after it.
            if (c == '"' || c == '\'') {
                ++i;
                while (i < text.size() && text[i] != c && text[i] != '\n')
                    i += text[i] == '\\' ? 2 : 1;
                ++i;
                tokens.push_back({ "\"\"", line, false });
                continue;
            }
            if (isIdentifierStart(c)) {
                std::size_t start = i;
                while (i < text.size() && isIdentifierChar(text[i]))
                    ++i;
                tokens.push_back({ text.substr(start, i - start), line, true });
                continue;
            }
            if (std::isdigit(static_cast<unsigned char>(c))) {
                // A number, with suffixes, digit separators and a decimal point, collapses to one
                // token, so 1'000.5f stays a single token.
                while (i < text.size() && (isIdentifierChar(text[i]) || text[i] == '.' || text[i] == '\''))
                    ++i;
                tokens.push_back({ "0", line, false });
                continue;
            }
            // Only these three pairs are joined; every other symbol is a single character, so ">>"
            // becomes two '>' tokens and a closing template bracket stays visible. Setting c to 0
            // marks the character as consumed.
            for (const char* pair : { "::", "->", "&&" }) {
                if (text.compare(i, 2, pair) == 0) {
                    tokens.push_back({ pair, line, false });
                    i += 2;
                    c = 0;
                    break;
                }
            }
            if (c != 0) {
                tokens.push_back({ std::string(1, c), line, false });
                ++i;
            }
        }
        return tokens;
    }

    const std::set<std::string>& keywords()
    {
        static const std::set<std::string> kKeywords { "alignas", "alignof", "auto", "bool", "break", "case", "catch",
            "char", "class", "const", "constexpr", "consteval", "constinit", "continue", "co_await", "co_return",
            "co_yield", "decltype", "default", "delete", "do", "double", "else", "enum", "explicit", "extern", "false",
            "final", "float", "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new",
            "noexcept", "nullptr", "operator", "override", "private", "protected", "public", "requires", "return",
            "short", "signed", "sizeof", "static", "static_assert", "struct", "switch", "template", "this", "throw",
            "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile",
            "while" };
        return kKeywords;
    }

    // Words that may stand before a function's name in its declaration without being its type.
    bool isTypeWord(const std::string& word)
    {
        // These words can stand right before a name with '(' when the name is called rather than
        // declared: "return foo()" is a use, not a declaration of foo.
        static const std::set<std::string> kNotTypes { "return", "new", "delete", "throw", "case", "else", "do",
            "explicit", "operator", "sizeof", "alignof", "decltype", "noexcept", "static_assert", "co_return",
            "co_await", "co_yield", "typeid", "if", "while", "for", "switch", "catch", "alignas", "using", "typedef",
            "goto", "requires", "public", "private", "protected", "template", "typename", "class", "struct", "union",
            "enum", "namespace", "friend" };
        return !kNotTypes.count(word);
    }

    // parenDepth stores the parenthesis depth when the brace opened, and it is restored when the
    // brace closes.
    struct Scope {
        bool declarations; // a namespace or a class body, where declarations stand
        bool isClass;
        std::string className;
        bool isPublic; // the current access of a class body
        int parenDepth;
    };

    // Walks a source's tokens, telling apart the function names it declares and those it uses.
    struct Walk {
        std::vector<Function> declared;
        std::set<std::string> used;

        void run(const std::vector<Token>& tokens, const std::string& file)
        {
            // The outer scope holds declarations and is public, so free functions at file level
            // are offered.
            std::vector<Scope> scopes { { true, false, {}, true, 0 } };
            std::size_t statementStart = 0;
            int parenDepth = 0;
            for (std::size_t i = 0; i < tokens.size(); ++i) {
                const Token& token = tokens[i];
                Scope& scope = scopes.back();
                // At declaration level means directly in a namespace or class body and outside any
                // parentheses, so parameters and default arguments are read as code, not as
                // declarations.
                bool atDeclarationLevel = scope.declarations && parenDepth == scope.parenDepth;
                if (token.text == "(") {
                    ++parenDepth;
                } else if (token.text == ")") {
                    parenDepth = std::max(0, parenDepth - 1);
                } else if (token.text == "{") {
                    // The tokens from statementStart up to this brace decide what kind of scope it
                    // opens.
                    scopes.push_back(opening(tokens, statementStart, i, atDeclarationLevel, parenDepth));
                    statementStart = i + 1;
                } else if (token.text == "}") {
                    if (scopes.size() > 1) {
                        parenDepth = scopes.back().parenDepth;
                        scopes.pop_back();
                    }
                    statementStart = i + 1;
                } else if (token.text == ";") {
                    // Inside function bodies statementStart is not moved by ';', which does no
                    // harm because opening ignores the statement there.
                    if (atDeclarationLevel)
                        statementStart = i + 1;
                } else if (atDeclarationLevel && scope.isClass
                    && (token.text == "public" || token.text == "private" || token.text == "protected")
                    && i + 1 < tokens.size() && tokens[i + 1].text == ":") {
                    scope.isPublic = token.text == "public";
                    // Skipping both the access word and its ':' keeps them out of the next brace's
                    // statement.
                    statementStart = i + 2;
                } else if (token.identifier && !keywords().count(token.text)) {
                    name(tokens, i, file, scopes, atDeclarationLevel);
                }
            }
        }

        // Outside declaration level every brace is plain code. An enum body, or a statement
        // containing '(' or '=' (a function body or an initializer), holds no declarations.
        // namespace and extern open declaration scopes, and class, struct or union open a class
        // scope.
        Scope opening(const std::vector<Token>& tokens, std::size_t start, std::size_t brace, bool atDeclarationLevel,
            int parenDepth)
        {
            Scope scope { false, false, {}, false, parenDepth };
            if (!atDeclarationLevel)
                return scope;
            bool sawEnum = false;
            bool sawParen = false;
            std::size_t classWord = brace;
            for (std::size_t j = start; j < brace; ++j) {
                const std::string& text = tokens[j].text;
                if (text == "enum")
                    sawEnum = true;
                else if (text == "(" || text == "=")
                    sawParen = true;
                else if (text == "namespace" || text == "extern")
                    scope.declarations = true;
                else if ((text == "class" || text == "struct" || text == "union") && classWord == brace)
                    classWord = j;
            }
            if (sawEnum || sawParen)
                return { false, false, {}, false, parenDepth };
            if (classWord != brace) {
                scope.declarations = true;
                scope.isClass = true;
                // struct and union members start public, and class members start private.
                scope.isPublic = tokens[classWord].text != "class";
                // The class's name: the last plain word before any base list.
                for (std::size_t j = classWord + 1; j < brace && tokens[j].text != ":"; ++j) {
                    if (tokens[j].identifier && tokens[j].text != "final")
                        scope.className = tokens[j].text;
                }
            }
            return scope;
        }

        void name(const std::vector<Token>& tokens, std::size_t i, const std::string& file,
            const std::vector<Scope>& scopes, bool atDeclarationLevel)
        {
            bool call = i + 1 < tokens.size() && tokens[i + 1].text == "(";
            const std::string& before = i > 0 ? tokens[i - 1].text : std::string();
            if (!atDeclarationLevel) {
                // Outside declaration level a word counts as used when it is called, follows '.',
                // '->' or '::', or has its address taken.
                if (call || before == "." || before == "->" || before == "::" || before == "&")
                    used.insert(tokens[i].text);
                return;
            }
            // At declaration level only names followed by '(' can be functions; fields and types
            // are ignored.
            if (!call)
                return;
            // Walk back over a written qualification, such as Reachability::check.
            std::size_t first = i;
            std::string qualification;
            // For "void Widget::draw()" this steps back to Widget, so qualification becomes
            // "Widget::" and first points at Widget.
            while (first >= 2 && tokens[first - 1].text == "::" && tokens[first - 2].identifier) {
                first -= 2;
                qualification = tokens[first].text + "::" + qualification;
            }
            std::string type = first > 0 ? tokens[first - 1].text : std::string();
            // Only a name preceded by a type word, or by '>', '*', '&' or '&&' ending a type, is a
            // declaration. Anything else, such as a constructor after "explicit" or ':', or a
            // destructor after '~', is recorded as a use.
            bool declaration = first > 0
                && ((tokens[first - 1].identifier && isTypeWord(type)) || type == ">" || type == "*" || type == "&"
                    || type == "&&");
            if (!declaration) {
                used.insert(tokens[i].text);
                return;
            }
            if (first > 0 && tokens[first - 1].text == "~")
                return;
            bool visible = true;
            std::string classes;
            // Scope 0 is skipped. Every enclosing class adds its name, namespaces add none, and
            // any non-public class on the way hides the function.
            for (std::size_t s = 1; s < scopes.size(); ++s) {
                if (scopes[s].isClass) {
                    classes += scopes[s].className + "::";
                    if (!scopes[s].isPublic)
                        visible = false;
                }
            }
            if (!visible)
                return;
            // An override, a deleted function or a defaulted one is not a function of its own.
            int depth = 0;
            // This scans to the end of the declarator at paren depth 0: ';', '{', or ':' for an
            // initializer list. "void draw() override;" and "= delete" are found here. Words
            // inside the parameter list are at depth 1 and are ignored.
            for (std::size_t j = i + 1; j < tokens.size(); ++j) {
                const std::string& text = tokens[j].text;
                if (text == "(")
                    ++depth;
                else if (text == ")")
                    --depth;
                else if (depth == 0 && (text == ";" || text == "{" || text == ":"))
                    break;
                else if (depth == 0 && (text == "override" || text == "final" || text == "delete" || text == "default"))
                    return;
            }
            // The recorded name is the class names, then any written qualification, then the name,
            // for example "Widget::Part::width".
            declared.push_back({ classes + qualification + tokens[i].text, file, tokens[i].line });
        }
    };

    std::string readText(const fs::path& file)
    {
        std::ifstream input(file);
        std::stringstream text;
        text << input.rdbuf();
        return text.str();
    }

    bool isSource(const fs::path& file)
    {
        static const std::set<std::string> kExtensions { ".h", ".hpp", ".c", ".cc", ".cpp", ".mm" };
        return kExtensions.count(file.extension().string()) > 0;
    }

    // "Widget::Part::width" gives "width", and a name without "::" is returned whole.
    std::string lastPart(const std::string& qualified)
    {
        auto colon = qualified.rfind("::");
        return colon == std::string::npos ? qualified : qualified.substr(colon + 2);
    }

    // The header and the sources beside it of the same name: the function's own files.
    bool isOwnFile(const std::string& header, const std::string& file)
    {
        return fs::path(header).replace_extension().string() == fs::path(file).replace_extension().string();
    }

}

// The file argument is only stored in each Function; nothing is read from disk.
std::vector<Function> declaredFunctions(const std::string& header, const std::string& file)
{
    Walk walk;
    walk.run(tokenize(header), file);
    return walk.declared;
}

// Names come back sorted and without duplicates, because they come from a set.
std::vector<std::string> usedNames(const std::string& source)
{
    Walk walk;
    walk.run(tokenize(source), {});
    return { walk.used.begin(), walk.used.end() };
}

// '#' starts a comment, and blank lines are skipped. The first word is the name and the rest,
// trimmed at both ends, is the reason. The first line without a reason fails the whole list.
std::optional<std::vector<Allowed>> parseAllowed(const std::string& text, std::string& error)
{
    std::vector<Allowed> allowed;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        auto hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string name;
        if (!(words >> name))
            continue;
        std::string reason;
        std::getline(words >> std::ws, reason);
        while (!reason.empty() && std::isspace(static_cast<unsigned char>(reason.back())))
            reason.pop_back();
        if (reason.empty()) {
            error = "line " + std::to_string(number) + ": " + name + " has no reason";
            return std::nullopt;
        }
        allowed.push_back({ name, reason, number });
    }
    return allowed;
}

Report check(const fs::path& root, const std::vector<Allowed>& allowed)
{
    std::vector<Function> declared;
    std::map<std::string, std::vector<std::string>> users; // name -> files that use it
    // Folders missing from the tree are skipped. Once a folder is entered, the iterator has no
    // error_code, so a filesystem error there throws.
    for (const char* folder : { "App", "Tweak", "SettingsPane", "Contract", "Device", "Simulator", "Platform" }) {
        std::error_code ec;
        if (!fs::is_directory(root / folder, ec))
            continue;
        std::vector<fs::path> files;
        for (auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (entry.is_regular_file() && isSource(entry.path()))
                files.push_back(entry.path());
        }
        // Sorting gives a fixed file order, which fixes the order of users and of declared.
        std::sort(files.begin(), files.end());
        for (auto& path : files) {
            std::string relative = path.lexically_relative(root).generic_string();
            std::string text = readText(path);
            Walk walk;
            walk.run(tokenize(text), relative);
            // Each file appears at most once per name, because Walk keeps its uses in a set.
            for (auto& name : walk.used)
                users[name].push_back(relative);
            // Every folder is scanned for uses, but only headers under Platform or Simulator offer
            // functions.
            bool offered = std::string(folder) == "Platform" || std::string(folder) == "Simulator";
            if (offered && path.extension() == ".h")
                declared.insert(declared.end(), walk.declared.begin(), walk.declared.end());
        }
    }

    // A name counts as used when any of its declarations has a caller outside its own files.
    std::map<std::string, Function> unused;
    std::set<std::string> usedNames;
    for (auto& function : declared) {
        bool isUsed = false;
        // Lookup is by bare name. Kit::ownOnly, called only from Kit.cpp, finds only its own file
        // and stays unused, while a call from App/Main.cpp marks it used.
        auto found = users.find(lastPart(function.name));
        if (found != users.end()) {
            for (auto& user : found->second)
                isUsed = isUsed || !isOwnFile(function.file, user);
        }
        // A name declared more than once (overloads, or a nested repeat) counts as used if any one
        // declaration is. emplace keeps the first unused declaration, and the check below drops
        // names that were used elsewhere.
        if (isUsed)
            usedNames.insert(function.name);
        else
            unused.emplace(function.name, function);
    }

    Report report;
    std::set<std::string> all;
    for (auto& function : declared)
        all.insert(function.name);
    // The count is of distinct qualified names, so overloads count once; the Kit tree gives 3.
    report.publicFunctions = all.size();
    std::set<std::string> listed;
    for (auto& entry : allowed) {
        listed.insert(entry.name);
        // An entry is stale when its name is no longer declared or has become used, so the list
        // can only hold names that still need it.
        if (!all.count(entry.name) || usedNames.count(entry.name))
            report.stale.push_back(entry);
    }
    // Unused functions come out sorted by name, with listed names left out.
    for (auto& [name, function] : unused) {
        if (!usedNames.count(name) && !listed.count(name))
            report.unused.push_back(function);
    }
    return report;
}

}
