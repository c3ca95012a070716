/*
 * Tests the unused_platform tool at each level: declaredFunctions on a header given as a string,
 * usedNames on a source string, parseAllowed on allow-list text, and check over small trees
 * written to a fresh temporary folder. Each tree test creates its folder with mkdtemp, writes
 * headers and sources, calls check with allow entries, and compares publicFunctions, unused and
 * stale before removing the folder. The names helper reduces Function records to their qualified
 * names so that whole lists, and their order, can be compared.
 */
#include "UnusedPlatform.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Keeps the declaration order, so the expected vectors below check order as well as contents.
std::vector<std::string> names(const std::vector<unused_platform::Function>& functions)
{
    std::vector<std::string> result;
    for (auto& function : functions)
        result.push_back(function.name);
    return result;
}

TEST(UnusedPlatform, PublicFunctionsOnlyAreDeclared)
{
    // The macro line is skipped as preprocessor text, and the comment's call() is dropped. The
    // constructor and destructor fail the declaration test, so they count as uses. draw and the
    // deleted operator= are dropped. operator== is never an identifier. layout is private, and
    // hidden() sits inside an initializer brace. defaultMode() lies inside parentheses, so it is a
    // use.
    auto declared = unused_platform::declaredFunctions(R"src(
        #define HOOK(name) void name()
        class Widget : public Base {
        public:
            static std::shared_ptr<Widget> widgetWithName(std::string name);
            explicit Widget(std::string name);
            ~Widget();
            const std::string& name() const { return m_name; } // a comment with call() in it
            void draw() override;
            bool operator==(const Widget&) const;
            Widget& operator=(const Widget&) = delete;
            struct Part { int width() const; };
        private:
            void layout();
            std::function<void(int)> m_block { [](int) { hidden(); } };
            std::string m_name;
        };
        struct Plain { void open(int mode = defaultMode()); };
        double freeFunction(double x);
    )src",
        "Platform/Widget.h");
    // Nested public types prefix their own name (Widget::Part::width), and the free function at
    // namespace level has no prefix.
    EXPECT_EQ(names(declared),
        (std::vector<std::string> {
            "Widget::widgetWithName", "Widget::name", "Widget::Part::width", "Plain::open", "freeFunction" }));
}

TEST(UnusedPlatform, CallsReferencesAndAddressesAreUses)
{
    // Inside a function body a word counts as used when it is called, follows '.', '->' or '::',
    // or has its address taken with '&'.
    auto used = unused_platform::usedNames(R"src(
        void Widget::draw()
        {
            layout();
            m_part.width;
            m_other->height;
            auto pointer = &Widget::paint;
            std::string text = "quoted()";
        }
        int kDefault = defaultMode();
    )src");
    for (const char* name : { "layout", "width", "height", "paint", "defaultMode" })
        EXPECT_NE(std::find(used.begin(), used.end(), name), used.end()) << name;
    // draw is the definition's own name at declaration level, quoted sits inside a string literal,
    // and text and pointer are plain variables.
    for (const char* name : { "draw", "quoted", "text", "pointer" })
        EXPECT_EQ(std::find(used.begin(), used.end(), name), used.end()) << name;
}

TEST(UnusedPlatform, AllowedLinesNeedAReason)
{
    std::string error;
    // The comment line and the blank lines are skipped; the first word is the name and the rest of
    // the line, trimmed, is the reason.
    auto allowed = unused_platform::parseAllowed("# comment\nWidget::name  the hook reads it\n\n", error);
    ASSERT_TRUE(allowed);
    ASSERT_EQ(allowed->size(), 1u);
    EXPECT_EQ((*allowed)[0].name, "Widget::name");
    EXPECT_EQ((*allowed)[0].reason, "the hook reads it");
    // A line with a name and no reason fails the whole parse and reports its line number.
    EXPECT_FALSE(unused_platform::parseAllowed("Widget::name\n", error));
    EXPECT_EQ(error, "line 1: Widget::name has no reason");
}

// A tree where a stand-in offers three functions: one a piece calls, one only its own source calls,
// one listed with a reason; and the list names one that is gone.
TEST(UnusedPlatform, ReportsTheUnusedAndTheListedThatAreUsedOrGone)
{
    // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is passed as a
    // writable buffer.
    std::string pattern = (fs::temp_directory_path() / "tamsio-unused-XXXXXX").string();
    fs::path root = ::mkdtemp(pattern.data());
    fs::create_directories(root / "Platform/Kit");
    fs::create_directories(root / "App");
    std::ofstream(root / "Platform/Kit/Kit.h")
        << "class Kit {\npublic:\n    void called();\n    void ownOnly();\n    void hook();\n};\n";
    std::ofstream(root / "Platform/Kit/Kit.cpp") << "void Kit::called() { ownOnly(); }\n";
    std::ofstream(root / "App/Main.cpp") << "void run(Kit& kit) { kit.called(); }\n";
    // called has a caller in App, and ownOnly is called only from Kit.cpp, which shares Kit.h's
    // stem and so counts as its own file. hook is listed, and Kit::gone is listed but no longer
    // declared.
    auto report
        = unused_platform::check(root, { { "Kit::hook", "a test hook", 1 }, { "Kit::gone", "was once used", 2 } });
    EXPECT_EQ(report.publicFunctions, 3u);
    EXPECT_EQ(names(report.unused), std::vector<std::string> { "Kit::ownOnly" });
    ASSERT_EQ(report.stale.size(), 1u);
    EXPECT_EQ(report.stale[0].name, "Kit::gone");

    // Once App calls all three, nothing is unused, and the listed hook is now stale because it has
    // an outside caller.
    std::ofstream(root / "App/Main.cpp") << "void run(Kit& kit) { kit.called(); kit.hook(); kit.ownOnly(); }\n";
    report = unused_platform::check(root, { { "Kit::hook", "a test hook", 1 } });
    EXPECT_TRUE(report.unused.empty());
    ASSERT_EQ(report.stale.size(), 1u);
    EXPECT_EQ(report.stale[0].name, "Kit::hook");
    fs::remove_all(root);
}

// Our own code below the pieces sits under Simulator/, apart from the stand-ins: its headers are read too.
TEST(UnusedPlatform, HeadersUnderSimulatorAreReadLikeThoseUnderPlatform)
{
    std::string pattern = (fs::temp_directory_path() / "tamsio-unused-XXXXXX").string();
    fs::path root = ::mkdtemp(pattern.data());
    fs::create_directories(root / "Simulator/Base");
    fs::create_directories(root / "App");
    std::ofstream(root / "Simulator/Base/Loop.h") << "class Loop {\npublic:\n    void run();\n    void spin();\n};\n";
    std::ofstream(root / "App/Main.cpp") << "void go(Loop& loop) { loop.run(); }\n";
    // An empty allow list means every unused public function is reported.
    auto report = unused_platform::check(root, {});
    EXPECT_EQ(report.publicFunctions, 2u);
    EXPECT_EQ(names(report.unused), std::vector<std::string> { "Loop::spin" });
    fs::remove_all(root);
}

}
