#include "SideDrawerController.h"

#include <CommandLoop/CommandArguments.h>
#include <CommandLoop/HostCommands.h>
#include <Foundation/StringCase.h>
#include <Screen/ScreenCommands.h>
#include <UIKit/UIAlertController.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIScreen.h>
#include <UIKit/UITableView.h>
#include <UIKit/UIWindow.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

// The panels name themselves in the screen's snapshot, so the open menu stands apart from the page.
class DrawerPanel : public UIView {
public:
    DrawerPanel(const SideDrawerController& drawer, bool isLeft)
        : m_drawer(drawer)
        , m_isLeft(isLeft)
    {
    }

    // Plain text reads the open menu first, under a line that names it; a terminal lays it over the
    // page as a drawer.
    std::string snapshotText() const override
    {
        if (!m_isLeft || !m_drawer.isLeftOpen())
            return {};
        return "---------------- side menu ----------------";
    }
    bool isSnapshotDrawer() const override { return m_isLeft && m_drawer.isLeftOpen(); }

private:
    const SideDrawerController& m_drawer;
    bool m_isLeft;
};

std::shared_ptr<SideDrawerController> shownDrawer()
{
    auto window = UIApplication::sharedApplication().keyWindow();
    return window ? std::dynamic_pointer_cast<SideDrawerController>(window->rootViewController()) : nullptr;
}

// Titles compare without case, blanks or dashes, so "RawData" finds "RAW DATA". The rows show their
// titles upper-cased in the device's locale, and a word compares upper-cased the same way, so a title
// as it is written finds its row in every language: "Verschleiß" finds "VERSCHLEISS", "Über" "ÜBER".
std::string normalized(const std::string& text)
{
    std::string result;
    for (char c : text) {
        if (c != ' ' && c != '-' && c != '_')
            result += c;
    }
    return platform::uppercaseString(result);
}

std::string rowTitle(const UITableViewCell& cell)
{
    if (!cell.textLabel()->text().empty())
        return cell.textLabel()->text();
    for (auto& subview : cell.contentView()->subviews()) {
        if (auto* label = dynamic_cast<UILabel*>(subview.get()); label && !label->text().empty())
            return label->text();
    }
    return {};
}

std::shared_ptr<UITableView> openMenuTable()
{
    auto drawer = shownDrawer();
    if (!drawer || !drawer->isLeftOpen() || platform::controllerOverPage())
        return nullptr;
    return platform::firstVisibleView<UITableView>(drawer->leftViewController()->view());
}

std::vector<NSIndexPath> menuRows(const UITableView& table)
{
    std::vector<NSIndexPath> rows;
    for (long section = 0; section < table.numberOfSections(); ++section) {
        for (long row = 0; row < table.numberOfRowsInSection(section); ++row)
            rows.push_back({ section, row });
    }
    return rows;
}

// The row the arrow keys have reached: the table's selected row, else the row the menu marks (the
// screen shown), else none yet.
std::optional<NSIndexPath> keyRow(const UITableView& table)
{
    if (auto selected = table.indexPathForSelectedRow())
        return selected;
    for (auto& indexPath : menuRows(table)) {
        if (auto cell = table.cellForRowAtIndexPath(indexPath); cell && cell->isSelected())
            return indexPath;
    }
    return std::nullopt;
}

// Moves the selection of the open menu by `step` rows, stopping at its first and last row.
void moveMenuSelection(long step)
{
    auto table = openMenuTable();
    auto& commands = platform::HostCommands::shared();
    if (!table)
        return commands.fail("menu: the menu is closed; open it with \"menu\"");
    auto rows = menuRows(*table);
    if (rows.empty())
        return commands.fail("menu: the menu has no rows");
    auto current = keyRow(*table);
    long index = step > 0 ? -1 : long(rows.size());
    if (current) {
        auto found = std::find(rows.begin(), rows.end(), *current);
        if (found != rows.end())
            index = long(found - rows.begin());
        // The marked row of the screen shown gives way to the row the keys reach.
        if (auto cell = table->cellForRowAtIndexPath(*current))
            cell->setSelected(false);
    }
    index = std::clamp(index + step, 0L, long(rows.size()) - 1);
    table->scrollToRowAtIndexPath(rows[size_t(index)], UITableViewScrollPosition::None, false);
    table->selectRowAtIndexPath(rows[size_t(index)], false, UITableViewScrollPosition::None);
}

void choose(const std::vector<std::string>& arguments)
{
    auto drawer = shownDrawer();
    auto& commands = platform::HostCommands::shared();
    if (platform::blockedByCover("choose"))
        return;
    if (!drawer || !drawer->isLeftOpen())
        return commands.fail("choose: the menu is closed; open it with \"menu\"");
    auto table = platform::firstVisibleView<UITableView>(drawer->leftViewController()->view());
    if (!table)
        return commands.fail("choose: the menu has no rows");
    if (arguments.empty()) {
        auto row = keyRow(*table);
        if (!row)
            return commands.fail("choose: no row is selected; choose one by its title or number");
        table->scrollToRowAtIndexPath(*row, UITableViewScrollPosition::None, false);
        table->tapRowAtIndexPath(*row);
        return;
    }
    std::string wanted;
    for (auto& argument : arguments)
        wanted += (wanted.empty() ? "" : " ") + argument;
    // A number is the one the row shows on screen, as "tap" takes it.
    if (!wanted.empty() && wanted.find_first_not_of("0123456789") == std::string::npos) {
        auto rows = platform::rowsAsNumbered(*table);
        auto number = platform::parseInteger(wanted, 1, std::max<long>(1, long(rows.size())));
        if (!number || rows.empty())
            return commands.fail("choose: no row " + wanted + " in the menu (its rows on screen are numbered 1 to "
                + std::to_string(rows.size()) + ")");
        table->tapRowAtIndexPath(rows[size_t(*number - 1)]);
        return;
    }
    // Rows below the fold count too: as the owner would, scroll each into view to read its title.
    CGPoint offset = table->contentOffset();
    for (long section = 0; section < table->numberOfSections(); ++section) {
        for (long row = 0; row < table->numberOfRowsInSection(section); ++row) {
            NSIndexPath indexPath { section, row };
            auto cell = table->cellForRowAtIndexPath(indexPath);
            if (!cell) {
                table->scrollToRowAtIndexPath(indexPath, UITableViewScrollPosition::None, false);
                cell = table->cellForRowAtIndexPath(indexPath);
            }
            if (cell && normalized(rowTitle(*cell)) == normalized(wanted)) {
                table->scrollToRowAtIndexPath(indexPath, UITableViewScrollPosition::None, false);
                table->tapRowAtIndexPath(indexPath);
                return;
            }
        }
    }
    // Nothing matched: the menu goes back to where it was.
    table->setContentOffset(offset);
    table->setNeedsLayout();
    table->layoutIfNeeded();
    platform::HostCommands::shared().fail("choose: no row \"" + wanted + "\" in the menu");
}

void installDrawerCommands()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        auto& commands = platform::HostCommands::shared();
        commands.add("menu", "menu [up|down]: open the side menu, or move its selection up or down",
            [](const std::vector<std::string>& arguments) {
                // The menu lies beneath whatever is presented over the page.
                if (platform::blockedByCover("menu"))
                    return;
                if (!arguments.empty()) {
                    if (arguments[0] != "up" && arguments[0] != "down")
                        return platform::HostCommands::shared().failUsage("menu");
                    return moveMenuSelection(arguments[0] == "down" ? 1 : -1);
                }
                if (auto drawer = shownDrawer())
                    drawer->openLeftSide(true);
                else
                    platform::HostCommands::shared().fail("menu: no side menu on screen");
            },
            { 0, 1 });
        commands.add("close", "close: close the side menu",
            [](const std::vector<std::string>&) {
                if (platform::blockedByCover("close"))
                    return;
                if (auto drawer = shownDrawer())
                    drawer->close(true);
            },
            { 0, 0 });
        commands.add("choose",
            "choose [ROW]: choose a row of the open side menu by its title or the number it shows, or the selected one",
            choose);
        // Tab opens the menu, and closes it again.
        commands.addKey(
            "\t",
            [] {
                auto drawer = shownDrawer();
                return drawer && drawer->isLeftOpen() ? "close" : "menu";
            },
            "Tab: open or close the side menu");
        // While the menu is open the up and down keys move through it and Enter chooses; else they
        // keep their meaning on the command line.
        auto whileOpen = [](std::string commandLine) {
            return [commandLine] { return openMenuTable() ? commandLine : std::string(); };
        };
        commands.addKey("\033[A", whileOpen("menu up"), "Up, Down: move through the open side menu");
        commands.addKey("\033[B", whileOpen("menu down"), "");
        commands.addKey("\r", whileOpen("choose"), "Enter: choose the selected row of the open side menu");
        commands.addKey("\n", whileOpen("choose"), "");
    });
}

}

SideDrawerController::SideDrawerController(
    std::shared_ptr<UIViewController> centerViewController, std::shared_ptr<UIViewController> leftViewController)
    : m_center(std::move(centerViewController))
    , m_left(std::move(leftViewController))
{
    if (m_center)
        addChildViewController(m_center);
    if (m_left)
        addChildViewController(m_left);
    installDrawerCommands();
}

std::shared_ptr<SideDrawerController> SideDrawerController::drawerContaining(const UIViewController& controller)
{
    auto current = const_cast<UIViewController&>(controller).shared_from_this();
    while (current) {
        if (auto drawer = std::dynamic_pointer_cast<SideDrawerController>(current))
            return drawer;
        if (auto parent = current->parentViewController())
            current = parent;
        else if (auto* presenting = current->presentingViewController())
            current = presenting->shared_from_this(); // a presented controller belongs to the drawer that presents it
        else
            current = nullptr;
    }
    return nullptr;
}

void SideDrawerController::loadView()
{
    auto container = std::make_shared<UIView>(UIScreen::mainScreen()->bounds());
    m_leftPanel = std::make_shared<DrawerPanel>(*this, true);
    m_leftPanel->setHidden(true);
    m_centerPanel = std::make_shared<DrawerPanel>(*this, false);
    // The left panel comes first so that the screen lists the open menu before the page behind it.
    container->addSubview(m_leftPanel);
    container->addSubview(m_centerPanel);
    setView(container);
    if (m_center)
        m_centerPanel->addSubview(m_center->view());
}

double SideDrawerController::leftWidth()
{
    if (!m_left)
        return 0;
    m_left->loadViewIfNeeded();
    double width = m_left->preferredContentSize().width;
    return width > 0 ? width : kDefaultLeftWidth;
}

void SideDrawerController::viewWillLayoutSubviews()
{
    auto bounds = view()->bounds();
    m_centerPanel->setFrame(bounds);
    if (m_center && m_center->isViewLoaded())
        m_center->view()->setFrame(bounds);
    if (m_leftOpen && m_left) {
        CGRect frame = CGRectMake(0, 0, leftWidth(), bounds.height());
        m_leftPanel->setFrame(frame);
        m_left->view()->setFrame({ {}, frame.size });
    }
}

void SideDrawerController::setCenterViewController(std::shared_ptr<UIViewController> controller)
{
    if (!controller || controller == m_center)
        return;
    auto keepAlive = shared_from_this();
    auto previous = m_center;
    m_center = controller;
    addChildViewController(controller);
    if (isViewLoaded()) {
        if (previous && previous->isViewLoaded())
            previous->view()->removeFromSuperview();
        controller->view()->setFrame(view()->bounds());
        m_centerPanel->addSubview(controller->view());
        view()->setNeedsLayout();
    }
    transitionChildAppearance(previous, controller, false);
    if (previous)
        previous->removeFromParentViewController();
}

void SideDrawerController::openLeftSide(bool animated)
{
    if (m_leftOpen || !m_left)
        return;
    auto keepAlive = shared_from_this();
    loadViewIfNeeded();
    m_leftOpen = true;
    auto apply = [&] {
        m_leftPanel->addSubview(m_left->view());
        m_leftPanel->setHidden(false);
        view()->setNeedsLayout();
    };
    if (animated)
        UIView::animateWithDuration(kAnimationDuration, 0, UIViewAnimationOptionCurveEaseInOut, apply);
    else
        apply();
    if (isAppearing()) {
        m_left->beginAppearanceTransition(true, animated);
        view()->layoutIfNeeded();
        m_left->endAppearanceTransition();
    }
}

void SideDrawerController::close(bool animated)
{
    if (!m_leftOpen)
        return;
    auto keepAlive = shared_from_this();
    bool wasAppearing = isAppearing();
    if (wasAppearing)
        m_left->beginAppearanceTransition(false, animated);
    m_leftOpen = false;
    auto apply = [&] { m_leftPanel->setHidden(true); };
    if (animated)
        UIView::animateWithDuration(kAnimationDuration, 0, UIViewAnimationOptionCurveEaseInOut, apply);
    else
        apply();
    if (wasAppearing)
        m_left->endAppearanceTransition();
}

std::vector<std::shared_ptr<UIViewController>> SideDrawerController::appearanceChildren() const
{
    std::vector<std::shared_ptr<UIViewController>> children;
    if (m_center)
        children.push_back(m_center);
    if (m_leftOpen && m_left)
        children.push_back(m_left);
    return children;
}
