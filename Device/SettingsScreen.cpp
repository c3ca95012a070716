/*
 * Builds the Settings screen for a pane: a navigation controller over a grouped table whose rows
 * come from the pane's specifiers. PaneTable splits the specifiers into sections and answers the
 * table's data-source and delegate questions, giving every row, title and footer line kLine points
 * of height. PaneViewController owns the table and, on each update, sizes it to the lines it is
 * given, reloads it from the pane and keeps the scroll offset within the rows. The free functions
 * share the file-level controller, navigation controller and shown alert. showPaneInWindow must
 * run first, updatePaneWindow and scrollPane do nothing without it, and forgetPaneWindow drops all
 * three.
 */
#include "SettingsScreen.h"

#include <CommandLoop/TextWidth.h>
#include <Preferences/PSListController.h>
#include <UIKit/UIAlertController.h>
#include <UIKit/UILabel.h>
#include <UIKit/UINavigationController.h>
#include <UIKit/UIScreen.h>
#include <UIKit/UISwitch.h>
#include <UIKit/UITableView.h>
#include <UIKit/UIWindow.h>

#include <algorithm>
#include <cmath>

namespace device {

namespace {

    // Every row, title and line of a footer takes one line of the screen, and the table one point
    // height per line, so that what the table counts as in view is what the screen has room for.
    constexpr double kLine = 44;
    // Lines the screen draws over the table's own: the status bar, the navigation bar and the notes of
    // rows above and below.
    constexpr size_t kLinesAroundTable = 4;
    // A footer's lines are counted at the narrowest the screen is drawn, less a word's wrap, so the
    // table never counts as in view more than the screen shows.
    constexpr size_t kNarrowestLine = 40;

    // Text colour of PSButtonCell rows, so that buttons stand apart from plain rows.
    const UIColor kButtonColour { 0, 0.48, 1, 1 };

    // A group specifier and the rows that follow it; group is null for rows that come before any
    // group cell.
    struct Section {
        PSSpecifierRef group;
        std::vector<PSSpecifierRef> rows;
    };

    class PaneTable final : public UITableViewDataSource, public UITableViewDelegate {
    public:
        explicit PaneTable(std::shared_ptr<PSListController> pane)
            : m_pane(std::move(pane))
        {
        }

        // Rebuilds the sections from the specifiers in order: each PSGroupCell opens a new section
        // and later rows join it. For example, [A, G1, B, C] gives {none: [A]} and {G1: [B, C]},
        // and no specifiers give no sections.
        void reload()
        {
            m_sections.clear();
            for (auto& row : m_pane->specifiers()) {
                if (row->cellType() == "PSGroupCell") {
                    m_sections.push_back({ row, {} });
                    continue;
                }
                if (m_sections.empty())
                    m_sections.push_back({});
                m_sections.back().rows.push_back(row);
            }
        }

        long numberOfSectionsInTableView(UITableView&) override { return long(m_sections.size()); }
        long numberOfRowsInSection(UITableView&, long section) override
        {
            // at() throws for a section that reload has not built, so reload must run before the
            // table asks.
            return long(m_sections.at(size_t(section)).rows.size());
        }

        std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) override
        {
            auto& row = *m_sections.at(size_t(indexPath.section)).rows.at(size_t(indexPath.row));
            std::string type = row.cellType();
            // List and title-value cells use the Value1 style to show their value at the right;
            // the cell type also serves as the reuse identifier.
            bool valued = type == "PSLinkListCell" || type == "PSTitleValueCell";
            auto cell = std::make_shared<UITableViewCell>(
                valued ? UITableViewCellStyle::Value1 : UITableViewCellStyle::Default, type);
            cell->textLabel()->setText(row.name());
            if (type == "PSSwitchCell") {
                auto toggle = std::make_shared<UISwitch>();
                toggle->setOn(m_pane->valueOfSpecifier(row).boolValue());
                cell->setAccessoryView(toggle);
            } else if (valued) {
                platform::Value value = m_pane->valueOfSpecifier(row);
                std::string shown = value.stringValue();
                // The raw value is shown through the specifier's titleDictionary when it has an
                // entry for it: if "2" maps to "Two", the detail reads "Two", and otherwise it
                // reads "2".
                if (const platform::Value* title = row.titleDictionary().find(shown))
                    shown = title->stringValue();
                cell->detailTextLabel()->setText(shown);
                if (type == "PSLinkListCell")
                    cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
            } else if (type == "PSButtonCell") {
                cell->textLabel()->setTextColor(kButtonColour);
            }
            return cell;
        }

        std::optional<std::string> titleForHeaderInSection(UITableView&, long section) override
        {
            auto& group = m_sections.at(size_t(section)).group;
            // A group with a header cell shows that view instead, so it gets no title; groupless
            // sections and nameless groups get none either.
            if (!group || group->name().empty() || m_pane->headerCellForSpecifier(*group))
                return std::nullopt;
            return group->name();
        }

        std::optional<std::string> titleForFooterInSection(UITableView&, long section) override
        {
            auto& group = m_sections.at(size_t(section)).group;
            // Only a group's footerText property gives a footer, and an empty string counts as
            // none.
            std::string footer = group ? group->propertyForKey("footerText").stringValue() : std::string();
            if (footer.empty())
                return std::nullopt;
            return footer;
        }

        std::shared_ptr<UIView> viewForHeaderInSection(UITableView&, long section) override
        {
            auto& group = m_sections.at(size_t(section)).group;
            return group ? m_pane->headerCellForSpecifier(*group) : nullptr;
        }

        std::optional<double> heightForRowAtIndexPath(UITableView&, const NSIndexPath&) override { return kLine; }

        std::optional<double> heightForHeaderInSection(UITableView& table, long section) override
        {
            auto& group = m_sections.at(size_t(section)).group;
            // A header cell takes two lines, a title one line, and nothing zero.
            if (group && m_pane->headerCellForSpecifier(*group))
                return 2 * kLine;
            return titleForHeaderInSection(table, section) ? kLine : 0;
        }

        std::optional<double> heightForFooterInSection(UITableView& table, long section) override
        {
            auto footer = titleForFooterInSection(table, section);
            if (!footer)
                return 0;
            // Lines are the footer's display width over 32 columns (kNarrowestLine less 8),
            // rounded up, so a 70-column footer takes ceil(70/32) = 3 lines, or 132 points, and
            // never fewer than one line.
            double lines = std::ceil(double(platform::displayWidth(*footer)) / double(kNarrowestLine - 8));
            return std::max(1.0, lines) * kLine;
        }

    private:
        std::shared_ptr<PSListController> m_pane;
        std::vector<Section> m_sections;
    };

    class PaneViewController final : public UIViewController {
    public:
        explicit PaneViewController(std::shared_ptr<PSListController> pane)
            : m_source(std::make_shared<PaneTable>(std::move(pane)))
        {
        }

        void viewDidLoad() override
        {
            // The one PaneTable is both data source and delegate, and the scroll line height of
            // kLine makes page scrolls move by whole rows.
            m_table = std::make_shared<UITableView>(view()->bounds(), UITableViewStyle::Grouped);
            m_table->setDataSource(m_source);
            m_table->setDelegate(m_source);
            m_table->setScrollLineHeight(kLine);
            view()->addSubview(m_table);
            m_source->reload();
            m_table->reloadData();
        }

        // With lines at 0 the table takes the full view height. The offset is read before the
        // reload and then clamped, so a shorter table keeps its place where it can. For example,
        // with content 440 and height 220, bottom is 220, so an offset of 300 becomes
        // floor(220/44)*44 = 220. The forced layout lets the next drawing show the change.
        void update(size_t lines)
        {
            loadViewIfNeeded();
            double height = lines > 0 ? double(lines) * kLine : view()->bounds().height();
            CGRect frame = m_table->frame();
            if (frame.height() != height) {
                frame.size.height = height;
                m_table->setFrame(frame);
            }
            CGPoint offset = m_table->contentOffset();
            m_source->reload();
            m_table->reloadData();
            // The rows may have become fewer (a row removed, a taller table): the offset stays within them.
            double bottom = std::max(0.0, m_table->contentSize().height - height);
            if (offset.y > bottom)
                offset.y = std::floor(bottom / kLine) * kLine;
            m_table->setContentOffset(offset);
            m_table->setNeedsLayout();
            m_table->layoutIfNeeded();
        }

        // Returns false before viewDidLoad has made the table, or when scrollByPages reports no
        // movement.
        bool scroll(int pages)
        {
            if (!m_table || !m_table->scrollByPages(pages))
                return false;
            m_table->setNeedsLayout();
            m_table->layoutIfNeeded();
            return true;
        }

    private:
        std::shared_ptr<PaneTable> m_source;
        std::shared_ptr<UITableView> m_table;
    };

    // Shared by the free functions below; null until showPaneInWindow and again after
    // forgetPaneWindow.
    std::shared_ptr<PaneViewController> s_controller;
    std::shared_ptr<UINavigationController> s_navigation;
    // The alert shown over the pane, and which of the pane's alerts it stands for.
    const PSAlert* s_shownAlert = nullptr;

    // Alerts are compared by pointer, so repeated updates with the same open alert present nothing
    // new. Otherwise a still-presented alert is dismissed, the new one is recorded, and it is
    // presented unless it is null.
    void showAlert(const PSAlert* alert)
    {
        if (alert == s_shownAlert)
            return;
        if (s_shownAlert && s_navigation->presentedViewController())
            s_navigation->dismissViewControllerAnimated(false);
        s_shownAlert = alert;
        if (!alert)
            return;
        auto shown = UIAlertController::alertControllerWithTitle(alert->title,
            alert->message.empty() ? std::nullopt : std::optional<std::string>(alert->message),
            UIAlertControllerStyle::Alert);
        for (auto& action : alert->actions) {
            // Maps the pane's action style onto UIKit's, with any other style shown as Default.
            auto style = action.style == PSAlertAction::Style::Cancel ? UIAlertActionStyle::Cancel
                : action.style == PSAlertAction::Style::Destructive   ? UIAlertActionStyle::Destructive
                                                                      : UIAlertActionStyle::Default;
            // Chosen through the host's "alert N", which runs the pane's own handler.
            shown->addAction(UIAlertAction::actionWithTitle(action.title, style, nullptr));
        }
        s_navigation->presentViewController(shown, false);
    }

}

// Replaces any earlier controller and resets the shown alert, because the new navigation
// controller presents none.
void showPaneInWindow(UIWindow& window, const std::shared_ptr<PSListController>& pane, const std::string& title)
{
    s_controller = std::make_shared<PaneViewController>(pane);
    s_controller->setTitle(title);
    s_navigation = std::make_shared<UINavigationController>(s_controller);
    s_shownAlert = nullptr;
    window.setRootViewController(s_navigation);
    window.setHidden(false);
    window.layoutIfNeeded();
}

void updatePaneWindow(UIWindow& window, size_t lines, const PSAlert* openAlert)
{
    if (!s_controller)
        return;
    // The window is laid out first, so the view bounds that update reads for a zero line count are
    // current.
    window.layoutIfNeeded();
    // Takes off the lines the screen draws around the table: 24 lines give 20 rows, 1 to 4 give 1,
    // and 0 stays 0, which means the full view height.
    s_controller->update(lines > kLinesAroundTable ? lines - kLinesAroundTable : (lines > 0 ? 1 : 0));
    showAlert(openAlert);
}

// Also false when no pane is shown.
bool scrollPane(int pages) { return s_controller && s_controller->scroll(pages); }

// After this, updatePaneWindow and scrollPane do nothing until showPaneInWindow runs again.
void forgetPaneWindow()
{
    s_shownAlert = nullptr;
    s_navigation = nullptr;
    s_controller = nullptr;
}

}
