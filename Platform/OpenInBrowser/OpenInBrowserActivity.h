#pragma once

// A share-sheet activity (an outside kit) that opens a shared web address in the system browser. It
// is offered when one of the shared items is an http or https address.

#include <UIKit/UIActivityViewController.h>

class OpenInBrowserActivity : public UIActivity {
public:
    static constexpr char kActivityType[] = "OpenInBrowserActivity";

    std::string activityType() const override { return kActivityType; }
    std::string activityTitle() const override { return "Open in Browser"; }
    bool canPerformWithActivityItems(const std::vector<std::string>& items) const override;
    void prepareWithActivityItems(const std::vector<std::string>& items) override;
    void performActivity() override;

private:
    std::string m_address;
};
