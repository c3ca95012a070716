/*
 * Tests the accessories subcommand in two ways. Most tests call the command's add, change, remove
 * and list functions in process through the accessories helper, which turns a word list into the
 * right call and captures what it prints. The last test runs the device program end to end. After
 * each step the tests read back what was stored, either through the accessory store's read
 * function or as the file's raw bytes. The tests require every refused call and every unreadable
 * list to leave the stored file exactly as it was.
 */
#include "AccessoriesCommand.h"

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <BatteryCenter/AccessoryStore.h>
#include <Support/DeviceProcess.h>

#include <gtest/gtest.h>
#include <sstream>

namespace {

using platform::Value;
namespace Store = platform::AccessoryStore;

class AccessoriesCommandTest : public testing_support::DeviceFixture {
protected:
    // What one call of the helper returned. status is listAccessories' own result for a list; for
    // add, set and remove it is what exitStatus makes of the function's result. out and err are
    // the text written to the two streams.
    struct Outcome {
        int status;
        std::string out;
        std::string err;
    };

    // The subcommand's words as the command line gives them: list, add NAME FIELDS..., set NAME
    // FIELDS..., remove NAMES...
    Outcome accessories(const std::vector<std::string>& words)
    {
        std::ostringstream out;
        std::ostringstream err;
        // Only add and set read rest, which holds the words after the accessory's name. For
        // {"add", "Pencil", "charging=yes"} it is {"charging=yes"}. With fewer than two words both
        // iterators are end(), so rest is empty and begin()+2 is never formed past the end.
        std::vector<std::string> rest(words.size() > 1 ? words.begin() + 2 : words.end(), words.end());
        // No words at all means list, which is how accessories({}) lists. Any action word the
        // chain below does not match also falls through to listing.
        std::string action = words.empty() ? "list" : words[0];
        // The name stays empty when only the action is given, as in {"add", ""} or {"list"}.
        std::string name = words.size() > 1 ? words[1] : std::string();
        // Remove takes every word after the action as a name, so it ignores the name and rest
        // split above. exitStatus receives err so the tests can read the messages of add, set and
        // remove.
        int status = action == "add" ? device::exitStatus(device::addAccessory(name, rest), err)
            : action == "set"        ? device::exitStatus(device::changeAccessory(name, rest), err)
            : action == "remove"
            ? device::exitStatus(device::removeAccessories({ words.begin() + 1, words.end() }), err)
            : device::listAccessories(out, err);
        return { status, out.str(), err.str() };
    }

    // Reads the store directly rather than the command's output, so a check sees the records as
    // written. Each record is compared whole, and the fifth field is the one that charging=yes
    // sets.
    static std::vector<Store::Accessory> stored() { return Store::read().devices; }
};

// Entries keep the order in which they were added, and a rename through set keeps the entry in its
// place.
TEST_F(AccessoriesCommandTest, AddsChangesListsAndRemovesInTheFrameworksOrder)
{
    // An empty store lists one sentence rather than a header with no rows.
    EXPECT_EQ(accessories({}).out, "no accessories connected\n");
    EXPECT_EQ(accessories({ "add", "Apple Watch", "group=Watch", "percentCharge=80", "charging=yes" }).status, 0);
    EXPECT_EQ(accessories({ "add", "AirPods" }).status, 0);
    // The second add gave no fields, so its group, a charge of 100 and both flags false are what
    // add stores by default for that name.
    EXPECT_EQ(stored(),
        (std::vector<Store::Accessory> {
            { "Apple Watch", "Watch", 80, false, true }, { "AirPods", "AirPods", 100, false, false } }));

    // One set call can rename an entry and change its charge; later lookups must use the new name.
    EXPECT_EQ(accessories({ "set", "AirPods", "percentCharge=35", "name=AirPods Pro" }).status, 0);
    // Each column is padded to its widest cell plus two spaces: the longest name is 11 characters,
    // so NAME takes 13. CHARGE is right-aligned to the header's 6 characters, so "80%" gets three
    // leading spaces. A charging entry gets "  (charging)" after its charge.
    EXPECT_EQ(accessories({ "list" }).out,
        "NAME         GROUP    CHARGE\n"
        "Apple Watch  Watch       80%  (charging)\n"
        "AirPods Pro  AirPods     35%\n");

    // Removing one entry leaves the other as the set call left it.
    EXPECT_EQ(accessories({ "remove", "Apple Watch" }).status, 0);
    EXPECT_EQ(stored(), (std::vector<Store::Accessory> { { "AirPods Pro", "AirPods", 35, false, false } }));
}

// A name is listed as a terminal can take it: its escape sequences as text, the columns lined up by
// what is shown.
TEST_F(AccessoriesCommandTest, ANameHoldingAnEscapeSequenceIsListedAsText)
{
    // The name holds an ESC byte and the group holds two characters outside ASCII, which test the
    // width counting below.
    ASSERT_EQ(accessories({ "add", "Pad\033[2J", "group=電池", "percentCharge=40" }).status, 0);
    ASSERT_EQ(accessories({ "add", "AirPods" }).status, 0);
    // Widths follow the shown text. The escaped name is 10 characters wide, so NAME takes 12. The
    // group's two characters count two columns each: 4 columns plus 5 spaces fill the 9-column
    // GROUP, and then the 3 spaces that right-align "40%" follow.
    EXPECT_EQ(accessories({ "list" }).out,
        "NAME        GROUP    CHARGE\n"
        "Pad\\x1b[2J  電池        40%\n"
        "AirPods     AirPods    100%\n");

    // So is the name of an entry that is left out, in the warning that says why.
    writePlist(std::string(Store::path),
        Value(platform::Dictionary { { "devices",
            platform::Array { Value(platform::Dictionary { { "name", "Pad\033[2J\u009b" }, { "group", 5 } }) } } }));
    // Both ESC and U+009B are written as escapes. The reason follows the name, and here it is that
    // the group was stored as a number.
    EXPECT_EQ(accessories({}).err,
        "warning: left out, as the framework leaves it out: Pad\\x1b[2J\\u009b: group is not text\n");
}

// One refused call. name becomes the gtest case name, status is the exit status expected, and
// error is a substring that err must contain.
struct BadCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* error;
};

class AccessoriesCommandErrorTest : public AccessoriesCommandTest, public testing::WithParamInterface<BadCase> { };

// Stores two accessories, makes the refused call, then requires the status, the message and the
// file's bytes to be unchanged.
TEST_P(AccessoriesCommandErrorTest, SaysWhatIsWrongAndChangesNothing)
{
    ASSERT_EQ(accessories({ "add", "Apple Watch", "percentCharge=80" }).status, 0);
    ASSERT_EQ(accessories({ "add", "AirPods", "percentCharge=35" }).status, 0);
    auto before = platform::readFile(Store::path);
    ASSERT_TRUE(before);
    auto outcome = accessories(GetParam().arguments);
    EXPECT_EQ(outcome.status, GetParam().status);
    EXPECT_NE(outcome.err.find(GetParam().error), std::string::npos) << outcome.err;
    // Compares raw bytes rather than parsed records, so even a rewrite with equal content would
    // fail this check.
    EXPECT_EQ(platform::readFile(Store::path), *before);
}

// renameOntoAnother shows that set refuses a new name that another entry already holds.
// removeOneUnknown shows that one unknown name refuses the whole remove: the byte check means the
// known entry was not removed either.
INSTANTIATE_TEST_SUITE_P(Commands, AccessoriesCommandErrorTest,
    testing::Values(BadCase { "percentNotANumber", { "add", "Pencil", "percentCharge=lots" }, 1,
                        "percentCharge: \"lots\" is not a whole number from 0 to 100" },
        BadCase { "percentOutOfRange", { "set", "Apple Watch", "percentCharge=120" }, 1, "from 0 to 100" },
        BadCase {
            "notABoolean", { "add", "Pencil", "charging=sometimes" }, 1, "charging: \"sometimes\" is not yes or no" },
        BadCase { "unknownField", { "set", "Apple Watch", "colour=red" }, 1, "unknown field \"colour\"" },
        BadCase { "notAnAssignment", { "add", "Pencil", "80" }, 1, "\"80\" is not FIELD=VALUE" },
        BadCase { "emptyName", { "add", "" }, 1, "needs a name" },
        BadCase { "nameTaken", { "add", "Apple Watch" }, 1, "already connected" },
        BadCase { "renameOntoAnother", { "set", "AirPods", "name=Apple Watch" }, 1, "already connected" },
        BadCase { "unknownAccessory", { "set", "Pencil", "percentCharge=5" }, 1, "no accessory named \"Pencil\"" },
        BadCase { "removeOneUnknown", { "remove", "Apple Watch", "Pencil" }, 1, "no accessory named \"Pencil\"" }),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// Covers hand-edited lists: an entry with a bad field is left out of listings with a warning but
// kept in the file. A file that is not a property list at all refuses both list and add.
TEST_F(AccessoriesCommandTest, EditsKeepHandMadeEntriesAndNeverOverwriteABrokenList)
{
    writePlist(std::string(Store::path),
        Value(platform::Dictionary { { "devices",
            platform::Array { Value(platform::Dictionary { { "name", "Pencil" }, { "percentCharge", "lots" } }) } } }));
    // The list shows no entries, yet the entry is not dropped from the file, as the checks after
    // the add show.
    auto listed = accessories({});
    EXPECT_EQ(listed.out, "no accessories connected\n");
    EXPECT_NE(listed.err.find("warning: left out"), std::string::npos);
    ASSERT_EQ(accessories({ "add", "Apple Watch" }).status, 0);
    auto root = platform::readDictionary(Store::path);
    ASSERT_TRUE(root);
    // The add rewrote the file, yet the earlier entry keeps its text percentCharge, so stored
    // entries are carried over as they were, not rebuilt.
    EXPECT_EQ((*root)["devices"][0]["percentCharge"], Value("lots")) << "the hand-made entry is kept as it was";
    // An entry left out of listings cannot be edited by name; set reports it as broken.
    EXPECT_NE(accessories({ "set", "Pencil", "percentCharge=5" }).err.find("is broken"), std::string::npos);

    writeFile(std::string(Store::path), "not a property list");
    // Listing an unparseable file fails with status 1 rather than showing an empty list.
    EXPECT_EQ(accessories({}).status, 1);
    auto refused = accessories({ "add", "AirPods" });
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("is not an accessory list"), std::string::npos) << refused.err;
    // The refused add left the unparseable text in place byte for byte.
    EXPECT_EQ(platform::readFile(Store::path), "not a property list");
}

// Runs the device program itself: the layout init creates, the accessories command's output, its
// help, and its usage errors.
TEST_F(AccessoriesCommandTest, TheDeviceCommandOffersItAndANewDeviceListsOnlyThePhonesOwnBattery)
{
    // init lays a device out only in an empty folder: the fixture's own device files go first.
    std::filesystem::remove_all(root() / ".device");
    // var is removed too, so init finds no earlier device data there.
    std::filesystem::remove_all(root() / "var");
    ASSERT_EQ(testing_support::runDevice(root(), { "init", "--quiet" }).status, 0);
    EXPECT_TRUE(
        std::filesystem::exists(root() / "System/Library/PrivateFrameworks/BatteryCenter.framework/BatteryCenter"));
    auto listed = testing_support::runDevice(root(), { "accessories" });
    EXPECT_EQ(listed.status, 0);
    // A new device lists only its built-in battery with the "(internal)" mark. GROUP widens to 10
    // because "Internal" is 8 characters, and the charge is padded as in the other tests.
    EXPECT_EQ(listed.out, "NAME    GROUP     CHARGE\niPhone  Internal     57%  (internal)\n");
    auto help = testing_support::runDevice(root(), { "help" });
    EXPECT_NE(help.out.find("accessories                 list, connect, change or disconnect"), std::string::npos)
        << help.out;
    // A bad field value fails with status 1, and the message starts with "error: " and the field's
    // name.
    auto bad = testing_support::runDevice(root(), { "accessories", "add", "Watch", "percentCharge=x" });
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("error: percentCharge"), std::string::npos) << bad.err;
    // The command line itself: a change names at least one field, and there is no other action.
    EXPECT_EQ(testing_support::runDevice(root(), { "accessories", "set", "iPhone" }).status, 2);
    EXPECT_EQ(testing_support::runDevice(root(), { "accessories", "plug", "iPhone" }).status, 2);
    auto fields = testing_support::runDevice(root(), { "accessories", "add", "--help" });
    // The add subcommand's help describes each field and its range.
    EXPECT_NE(fields.out.find("percentCharge  a whole number from 0 to 100"), std::string::npos) << fields.out;
    EXPECT_EQ(testing_support::runDevice(root(), { "accessories", "add", "AirPods", "percentCharge=35" }).status, 0);
    // The built-in entry can be removed in the same call as an added one, which leaves the list
    // empty.
    EXPECT_EQ(testing_support::runDevice(root(), { "accessories", "remove", "AirPods", "iPhone" }).status, 0);
    EXPECT_EQ(testing_support::runDevice(root(), { "accessories", "list" }).out, "no accessories connected\n");
}

}
