#include "Support/DeviceFixture.h"
#include "Support/TestNames.h"
#include "Support/ValuePrinting.h"

#include <SettingsFile.h>
#include <StatusItems.h>

#include <Base/PropertyList.h>
#include <Foundation/NSBundle.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>

namespace {

// The pane's bundle as the package ships it: its row list and its default strings table are written
// by hand, beside the tables of the contract that the tweak draws from.
const std::string kPaneBundle = TAMSIO_RESOURCES_DIR "/SettingsPane/tamsioSettings.bundle";

std::string bytesOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct Choice {
    platform::Value value;
    std::string title;
};

// A settings key whose row offers a list of choices, and the choices the contract holds for it.
struct OptionList {
    std::string key;
    std::vector<Choice> choices;
};

void PrintTo(const OptionList& list, std::ostream* out) { *out << list.key; }

std::vector<OptionList> optionLists()
{
    std::vector<Choice> items;
    for (const StatusItemChoice& item : kStatusItems)
        items.push_back({ platform::Value(item.type), item.title });
    std::vector<Choice> windows;
    for (const AverageWindow& window : kAverageWindows)
        windows.push_back({ platform::Value(window.choice), window.title });

    std::vector<OptionList> lists;
    for (const char* key : kStatusItemSettingsKeys)
        lists.push_back({ key, items });
    lists.push_back({ SettingsKey::xAverage, windows });
    return lists;
}

class PaneOptionListTest : public testing_support::DeviceFixture, public ::testing::WithParamInterface<OptionList> {
protected:
    // The rows of the pane's row list that edit `key`.
    static std::vector<platform::Value> rowsOfKey(const std::string& key)
    {
        auto rowList = platform::propertyListFromBytes(bytesOf(kPaneBundle + "/tamsio.plist"));
        EXPECT_TRUE(rowList) << "the pane's row list is not readable";
        std::vector<platform::Value> rows;
        if (const platform::Value* items = rowList ? rowList->find("items") : nullptr) {
            for (size_t index = 0; index < items->count(); ++index) {
                if ((*items)[index]["key"] == key)
                    rows.push_back((*items)[index]);
            }
        }
        return rows;
    }
};

// A choice the tweak draws but the pane does not offer can never be chosen; one the pane offers but
// the tweak does not know shows nothing in the status bar. So the row of each key offers exactly the
// contract's choices, in its order, under its titles, each title translated, and starts at the value
// the pane writes for a missing key.
TEST_P(PaneOptionListTest, OffersExactlyTheContractsChoicesUnderTranslatedTitles)
{
    const OptionList& list = GetParam();
    auto rows = rowsOfKey(list.key);
    ASSERT_EQ(rows.size(), 1u) << "rows of the pane that edit " << list.key;
    const platform::Value& row = rows.front();

    platform::Array values;
    platform::Array titles;
    for (const Choice& choice : list.choices) {
        values.push_back(choice.value);
        titles.push_back(choice.title);
    }
    EXPECT_EQ(row["validValues"], platform::Value(values));
    EXPECT_EQ(row["validTitles"], platform::Value(titles));

    EXPECT_EQ(row["default"], settingsDefault(list.key));
    EXPECT_NE(std::find(values.begin(), values.end(), row["default"]), values.end());

    auto strings = platform::parseStringsTable(bytesOf(kPaneBundle + "/en.lproj/Localizable.strings"));
    for (const Choice& choice : list.choices)
        EXPECT_TRUE(strings.contains(choice.title)) << choice.title << " has no text in the pane's strings table";
}

INSTANTIATE_TEST_SUITE_P(SettingsKeys, PaneOptionListTest, ::testing::ValuesIn(optionLists()),
    [](const auto& info) { return testing_support::namePart(info.param.key); });

}
