/*
 * Exercises a message-dispatch runtime. SetUp resets the runtime and clears the hook record, then
 * defines Base with a title ivar, Derived under it with a count ivar, and gives Base a single
 * describe: method. The tests cover class lookup, inheritance, key-value storage, the rules for
 * adding methods, class messages through the metaclass, and hooking through MSHookMessageEx with
 * the previous implementation handed back. They also check the text record of installed hooks. A
 * parameterised suite checks numeric version comparison. The runtime and the hook record are
 * shared state, so the reset in SetUp keeps the tests apart.
 */
#include <Base/NumericCompare.h>
#include <Runtime/Runtime.h>
#include <Runtime/RuzuzSubstrate.h>

#include <Support/TestNames.h>
#include <gtest/gtest.h>

namespace {

using platform::MessageArguments;
using platform::MessageValue;

// Answers "base:" followed by the first argument's string, or "base:" alone when there is no
// argument.
MessageValue baseDescribe(const id&, SEL, const MessageArguments& arguments)
{
    return platform::Value("base:" + (arguments.empty() ? std::string() : arguments[0].value().stringValue()));
}

// Answers the selector it was called with, so a test can tell which implementation ran.
MessageValue returnSelectorName(const id&, SEL cmd, const MessageArguments&) { return platform::Value(cmd.name()); }

// A plain function cannot capture, so replaced_describe reaches the previous implementation
// through this global. Each hook test sets it to nullptr first.
IMP original_describe;
MessageValue replaced_describe(const id& self, SEL cmd, const MessageArguments& arguments)
{
    return platform::Value("hooked(" + original_describe(self, cmd, arguments).value().stringValue() + ")");
}

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both resets come before defineClass, so the classes and hooks of earlier tests cannot
        // clash with these.
        platform::resetRuntime();
        platform::clearInstalledHooks();
        base = platform::defineClass("Base", "", { "title" });
        derived = platform::defineClass("Derived", "Base", { "count" });
        class_addMethod(base, "describe:", baseDescribe, "@@:@");
    }
    Class base {};
    Class derived {};
};

TEST_F(RuntimeTest, ClassesAreFoundByNameAndInheritMethodsAndIvars)
{
    EXPECT_EQ(objc_getClass("Derived"), derived);
    EXPECT_EQ(class_getSuperclass(derived), base);
    EXPECT_EQ(objc_getClass("Missing"), nullptr);
    // A class whose named superclass does not exist is refused with nullptr.
    EXPECT_EQ(platform::defineClass("Orphan", "NoSuchSuperclass"), nullptr);
    // Ivars are inherited: Derived has title, but Base does not gain Derived's count.
    EXPECT_TRUE(class_hasIvar(derived, "title"));
    EXPECT_FALSE(class_hasIvar(base, "count"));

    id object = class_createInstance(derived);
    EXPECT_TRUE(respondsToSelector(object, "describe:"));
    EXPECT_FALSE(respondsToSelector(object, "missing"));
    EXPECT_EQ(objc_msgSend(object, "describe:", "x").value().stringValue(), "base:x");
    // Sending to nil or an unknown selector answers nil rather than failing.
    EXPECT_TRUE(objc_msgSend(nullptr, "describe:", "x").isNil());
    EXPECT_TRUE(objc_msgSend(object, "missing").isNil());
}

TEST_F(RuntimeTest, KeyValueCodingByName)
{
    id object = class_createInstance(derived);
    object->setValueForKey("title", platform::Value("Battery"));
    EXPECT_EQ(object->valueForKey("title").stringValue(), "Battery");
    EXPECT_TRUE(object->valueForKey("count").isNull());
    id other = class_createInstance(base);
    object->setObjectForKey("peer", other);
    EXPECT_EQ(object->objectForKey("peer"), other);
}

TEST_F(RuntimeTest, AddMethodRefusesASecondOwnImplementationButMayOverrideAnInheritedOne)
{
    // Base already has its own describe:, so a second one is refused. Derived only inherits it, so
    // Derived may add its own, and that overrides only Derived.
    EXPECT_FALSE(class_addMethod(base, "describe:", returnSelectorName, "@@:@"));
    EXPECT_TRUE(class_addMethod(derived, "describe:", returnSelectorName, "@@:@"));
    EXPECT_EQ(objc_msgSend(class_createInstance(derived), "describe:", "x").value().stringValue(), "describe:");
    EXPECT_EQ(objc_msgSend(class_createInstance(base), "describe:", "x").value().stringValue(), "base:x");
}

TEST_F(RuntimeTest, ClassMessagesGoToTheMetaclass)
{
    // Class methods go on the metaclass. Derived reaches make through Base's metaclass, while an
    // instance of Base does not see it.
    class_addMethod(base->metaclass, "make", returnSelectorName, "@@:");
    EXPECT_EQ(platform::sendClassMessage(derived, "make").value().stringValue(), "make");
    EXPECT_TRUE(platform::sendMessage(class_createInstance(base), "make").isNil());
}

TEST_F(RuntimeTest, HookOfAnOwnMethodHandsBackTheOriginal)
{
    original_describe = nullptr;
    MSHookMessageEx(base, "describe:", replaced_describe, &original_describe);
    // The hook hands back the implementation it replaced, which is baseDescribe.
    EXPECT_EQ(original_describe, baseDescribe);
    EXPECT_EQ(objc_msgSend(class_createInstance(derived), "describe:", "y").value().stringValue(), "hooked(base:y)");
    ASSERT_EQ(platform::installedHooks().size(), 1u);
    EXPECT_EQ(platform::installedHooksText(), "hook Base describe:\n");
}

TEST_F(RuntimeTest, HookOfAnInheritedMethodLeavesTheSuperclassAlone)
{
    original_describe = nullptr;
    // Derived only inherits describe:, so the hook wraps baseDescribe for Derived alone. The next
    // two lines show Base's answer unchanged.
    MSHookMessageEx(derived, "describe:", replaced_describe, &original_describe);
    EXPECT_EQ(original_describe, baseDescribe);
    EXPECT_EQ(objc_msgSend(class_createInstance(derived), "describe:", "z").value().stringValue(), "hooked(base:z)");
    EXPECT_EQ(objc_msgSend(class_createInstance(base), "describe:", "z").value().stringValue(), "base:z");
}

TEST_F(RuntimeTest, HookOfAMissingClassOrSelectorChangesNothing)
{
    original_describe = nullptr;
    MSHookMessageEx(nullptr, "describe:", replaced_describe, &original_describe);
    MSHookMessageEx(base, "noSuchMethod", replaced_describe, &original_describe);
    // A null class or a selector the class lacks installs nothing and leaves original_describe
    // untouched.
    EXPECT_EQ(original_describe, nullptr);
    EXPECT_FALSE(class_respondsToSelector(base, "noSuchMethod"));
    EXPECT_TRUE(platform::installedHooks().empty());
}

TEST_F(RuntimeTest, AddedMethodsAreRecorded)
{
    // Only the successful add is recorded. The refused duplicate adds no second line to the
    // record.
    EXPECT_TRUE(platform::addMethod(derived, "respringDevice", returnSelectorName, "v@:"));
    EXPECT_FALSE(platform::addMethod(derived, "respringDevice", returnSelectorName, "v@:"));
    EXPECT_EQ(platform::installedHooksText(), "add Derived respringDevice\n");
}

struct VersionOrder {
    const char* a;
    const char* b;
    platform::ComparisonResult result;
};

class NumericCompareTest : public ::testing::TestWithParam<VersionOrder> { };

TEST_P(NumericCompareTest, OrdersVersionsByNumber)
{
    EXPECT_EQ(platform::compareNumerically(GetParam().a, GetParam().b), GetParam().result);
}

// Components compare as numbers. "13.3" comes before "13.10" because 3 < 10, unlike string order,
// and "9.3.5" comes after "9.3" because of its extra component.
INSTANTIATE_TEST_SUITE_P(Versions, NumericCompareTest,
    ::testing::Values(VersionOrder { "9.3.5", "10.0", platform::ComparisonResult::Ascending },
        VersionOrder { "10.3", "10.0", platform::ComparisonResult::Descending },
        VersionOrder { "9.3.5", "9.3", platform::ComparisonResult::Descending },
        VersionOrder { "11.0", "11.0", platform::ComparisonResult::Same },
        VersionOrder { "6.1", "7.0", platform::ComparisonResult::Ascending },
        VersionOrder { "13.3", "13.10", platform::ComparisonResult::Ascending }),
    [](const auto& info) { return testing_support::testName(info.param.a, "vs", info.param.b); });

}
