/*
 * Implements the share sheet. offeredActivities keeps the given activities that can act on the
 * items, and the sheet view lists them numbered from 1, with Cancel as 0. performActivityAtIndex
 * runs the chosen activity and gives it a weak link back to this sheet, so that its
 * activityDidFinish reaches finish. finish dismisses the sheet and then calls the completion
 * handler.
 */
#include "UIActivityViewController.h"

#include "UIDevice.h"
#include "UIView.h"

namespace {

// The sheet on screen: what it shares and the numbered activities.
class ActivitySheetView : public UIView {
public:
    explicit ActivitySheetView(UIActivityViewController& sheet)
        : m_sheet(sheet)
    {
    }

    // The numbers come from a fresh offeredActivities call on each render, so they match
    // performActivityAtIndex's count. Example: activities A (cannot perform), B and C give "[1]
    // B", "[2] C", "[0] Cancel".
    std::vector<std::string> snapshotLines(size_t) const override
    {
        std::vector<std::string> lines { "== Share ==" };
        for (auto& item : m_sheet.activityItems())
            lines.push_back("  " + item);
        size_t number = 0;
        for (auto& activity : m_sheet.offeredActivities())
            lines.push_back("  [" + std::to_string(++number) + "] " + activity->activityTitle());
        lines.push_back("  [0] Cancel");
        return lines;
    }

private:
    UIActivityViewController& m_sheet;
};

}

void UIActivity::activityDidFinish(bool completed)
{
    // Nothing happens when the sheet has gone or this activity was never run through a sheet.
    if (auto sheet = m_sheet.lock())
        sheet->finish(activityType(), completed);
}

UIActivityViewController::UIActivityViewController(
    std::vector<std::string> activityItems, std::vector<std::shared_ptr<UIActivity>> activities)
    : m_activityItems(std::move(activityItems))
    , m_activities(std::move(activities))
{
}

std::vector<std::shared_ptr<UIActivity>> UIActivityViewController::offeredActivities() const
{
    std::vector<std::shared_ptr<UIActivity>> offered;
    for (auto& activity : m_activities) {
        // Null entries are skipped as well as activities that decline the items.
        if (activity && activity->canPerformWithActivityItems(m_activityItems))
            offered.push_back(activity);
    }
    return offered;
}

UIPopoverPresentationController* UIActivityViewController::popoverPresentationController()
{
    // On a phone every call gives null. On a tablet the popover is made on the first call, and
    // later calls return the same object, so its settings stay.
    if (UIDevice::currentDevice()->userInterfaceIdiom() != UIUserInterfaceIdiom::Pad)
        return nullptr;
    if (!m_popover)
        m_popover.emplace();
    return &*m_popover;
}

bool UIActivityViewController::performActivityAtIndex(size_t index)
{
    // Holds the controller while it dismisses itself, since dismissal may drop the last other
    // reference to it.
    auto keepAlive = shared_from_this();
    if (index == 0) {
        // Cancel: finish with an empty activity type and completed false.
        finish({}, false);
        return true;
    }
    auto offered = offeredActivities();
    // Counting from 1, with two offered activities index 2 is the last and 3 gives false.
    if (index > offered.size())
        return false;
    auto activity = offered[index - 1];
    // The link is set before performActivity, so an activity that finishes at once inside
    // performActivity still reaches this sheet.
    activity->m_sheet = std::static_pointer_cast<UIActivityViewController>(shared_from_this());
    activity->prepareWithActivityItems(m_activityItems);
    activity->performActivity();
    return true;
}

void UIActivityViewController::loadView() { setView(std::make_shared<ActivitySheetView>(*this)); }

void UIActivityViewController::finish(const std::string& activityType, bool completed)
{
    auto keepAlive = shared_from_this();
    dismissViewControllerAnimated(true);
    if (m_completion) {
        // A copy is called, so the handler stays alive even if it replaces itself through
        // setCompletionWithItemsHandler while running.
        auto completion = m_completion;
        completion(activityType, completed);
    }
}
