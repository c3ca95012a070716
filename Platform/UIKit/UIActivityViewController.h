#pragma once

// The share sheet: the items to share and the activities offered for them. Besides the application's
// own activities the headless sheet offers only "Copy" (to the device's pasteboard log is not
// needed: copying is recorded on the sheet). A person chooses an activity by its number
// (performActivityAtIndex, the host's "activity N"); the sheet closes when the activity finishes,
// or at once when none is chosen (0).

#include "UIViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIActivityViewController;
class UIView;

class UIActivity {
public:
    virtual ~UIActivity() = default;

    virtual std::string activityType() const = 0;
    virtual std::string activityTitle() const = 0;
    virtual bool canPerformWithActivityItems(const std::vector<std::string>& items) const = 0;
    virtual void prepareWithActivityItems(const std::vector<std::string>& items) = 0;
    // Does the work and then calls activityDidFinish.
    virtual void performActivity() = 0;

    void activityDidFinish(bool completed);

private:
    friend class UIActivityViewController;
    std::weak_ptr<UIActivityViewController> m_sheet;
};

// Where a sheet shown as a popover (on a tablet) points from.
struct UIPopoverPresentationController {
    std::weak_ptr<UIView> sourceView;
    CGRect sourceRect;
};

class UIActivityViewController : public UIViewController {
public:
    using CompletionHandler = std::function<void(const std::string& activityType, bool completed)>;

    UIActivityViewController(
        std::vector<std::string> activityItems, std::vector<std::shared_ptr<UIActivity>> activities);

    const std::vector<std::string>& activityItems() const { return m_activityItems; }
    // The activities that can act on the items, as the sheet offers them.
    std::vector<std::shared_ptr<UIActivity>> offeredActivities() const;
    // Set where the sheet is shown as a popover: on a tablet; null on a phone.
    UIPopoverPresentationController* popoverPresentationController();
    void setCompletionWithItemsHandler(CompletionHandler handler) { m_completion = std::move(handler); }

    // A person chooses offered activity `index` (counting from 1), or closes the sheet (0). False
    // when there is no such activity.
    bool performActivityAtIndex(size_t index);

    void loadView() override;

private:
    friend class UIActivity;
    void finish(const std::string& activityType, bool completed);

    std::vector<std::string> m_activityItems;
    std::vector<std::shared_ptr<UIActivity>> m_activities;
    std::optional<UIPopoverPresentationController> m_popover;
    CompletionHandler m_completion;
};
