#pragma once

// Page 3 of the page container, the raw-data page: the battery's figures as the controller reports
// them, in a grouped table under an explanatory header. The charge and the full-charge capacity come
// with a coloured striped bar; voltage, cycle count, temperature, current, charger state and charger
// current follow when the battery reports them. A tap explains a row, a pull takes a new reading,
// and a row whose value changed since it was last shown flashes.

#include "BatteryTablePageViewController.h"

#include <string>
#include <vector>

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

    // The localisation key of a row's title ("dischargeCurrent" or "chargingCurrent" by the current's
    // sign) and of its explanation ("msg" and the capitalised key; the current always explains
    // "chargingCurrent").
    static std::string titleKey(const std::string& dataType);
    static std::string messageKey(const std::string& dataType);

protected:
    void createArray() override;
    void batteryDataRefreshed() override { refreshData(); }

private:
    std::shared_ptr<Statistics1Cell> barCell(UITableView&, const RawDataRow&);
    std::shared_ptr<Statistics2Cell> valueCell(UITableView&, const RawDataRow&);

    bool m_animateSettings { true };
    std::vector<RawDataRow> m_batteryStatsArray;
};
