#pragma once

// Page 3 of the page container, the raw-data page: the battery's figures as the controller reports
// them, in a grouped table under an explanatory header. The charge and the full-charge capacity come
// with a coloured striped bar; voltage, cycle count, temperature, current, charger state and charger
// current follow when the battery reports them. A tap explains a row, a pull takes a new reading,
// and a row whose value changed since it was last shown flashes.

#include "BatteryTablePageViewController.h"

#include <FlatColors/FlatColors.h>

#include <span>
#include <string>
#include <vector>

class BatteryDataManager;
class Statistics1Cell;
class Statistics2Cell;

// Row identifiers of the two bar rows (the other six are the keys of the manager's displayTexts).
inline constexpr char RawDataChargeRowID[] = "ddb43025379fa543a2296133d6168388";
inline constexpr char RawDataCapacityRowID[] = "be6875bd6ea54f128178c7e3658f329a";

// User-defaults key that stops the bars' stripes moving when YES.
inline constexpr char AnimateSettingsKey[] = "AnimateSettings";

// One visible row: "1" a cell with title, value and bar, "2" title and value; and which figure.
struct RawDataRow {
    std::string cellType;
    std::string dataType;
    bool operator==(const RawDataRow&) const = default;
};

// One line of the page's table of rows (RawDataViewController::rows(), in display order): a row that
// the page can show, and how. A new row is a line there, its two keys in both strings tables, and,
// for a text the manager formats, its identifier and text in the manager's displayTexts.
struct RawDataRowKind {
    // The row identifier (RawDataRow::dataType); for a value the manager formats, its displayTexts key.
    const char* id;
    // "1": title, value and bar (Statistics1Cell); "2": title and value (Statistics2Cell).
    const char* cellType;
    // The localisation keys of the title and of the tap's explanation (whose title is the title key).
    const char* titleKey;
    const char* messageKey;
    // The title while the battery discharges (instantAmperage below 0); null: always titleKey.
    const char* dischargingTitleKey;
    // Whether the row is shown: its figure is present.
    bool (*shown)(const BatteryDataManager&);
    // The value's text; null: the manager's displayTexts under the identifier.
    std::string (*value)(const BatteryDataManager&);
    // The value's colour; null: the cell's grey.
    platform::FlatColorName (*valueColor)(const BatteryDataManager&);
    // A bar row's fill in percent (null: no bar), and the minimum of its colour scale (setColoredProgress).
    double (*barPercentage)(const BatteryDataManager&);
    float barMinimum;
};

class RawDataViewController : public BatteryTablePageViewController {
public:
    explicit RawDataViewController(std::shared_ptr<PageHost> = PageHost::detached());

    bool animateSettings() const { return m_animateSettings; }
    const std::vector<RawDataRow>& batteryStatsArray() const { return m_batteryStatsArray; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    long numberOfRowsInSection(UITableView&, long) override { return long(m_batteryStatsArray.size()); }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath&) override;
    void didSelectRowAtIndexPath(UITableView&, const NSIndexPath&) override;

    // Every row the page can show, in display order.
    static std::span<const RawDataRowKind> rows();

protected:
    void createArray() override;
    void batteryDataRefreshed() override { refreshData(); }

private:
    std::shared_ptr<Statistics1Cell> barCell(UITableView&, const RawDataRowKind&);
    std::shared_ptr<Statistics2Cell> valueCell(UITableView&, const RawDataRowKind&);

    bool m_animateSettings { true };
    std::vector<RawDataRow> m_batteryStatsArray;
};
