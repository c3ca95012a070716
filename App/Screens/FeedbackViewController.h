#pragma once

// The feedback screen: a form with the owner's e-mail address and message (both required), and
// optionally a name, a request for a copy and a screenshot. Sending posts the signed feedback request
// to the support service, shows its upload in a progress HUD over the whole window and its outcome as
// a banner; the form keeps its values either way. After a feedback the service accepted, a further
// one waits 60 s (across runs). The side menu puts the screen, in a navigation controller of its own,
// in the centre of the side drawer. It is no page: it stores no "lastView" and offers no full-screen
// advertisement.

#include "PageHost.h"

#include <Base/FormEncoding.h>
#include <FormBuilder/FormViewController.h>
#include <ProgressHUD/ProgressHUD.h>

#include <memory>
#include <string>

class FeedbackViewController : public FormViewController {
public:
    explicit FeedbackViewController(std::shared_ptr<PageHost> host = PageHost::detached())
        : m_host(std::move(host))
    {
    }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void setUpNavigationBar();
    void initializeForm();
    // The send button's action: marks the rows that fail (the address flashes red and shakes, the
    // message shakes) or sends.
    void validateForm(FormRowDescriptor& sender);
    void animateCell(UITableViewCell&);
    void sendFeedback();

    // The HUD of the latest send; null before the first.
    const std::shared_ptr<ProgressHUD>& feedbackProgressHUD() const { return m_feedbackProgressHUD; }

    // The thirteen fields of the request from the form's values, signed, with the time stamp given
    // (seconds since 2001).
    platform::FormFields feedbackParameters(double timestamp) const;

private:
    // An alert with one "Back" action that only closes it.
    void showAlert(const std::string& title, const std::string& message);

    std::shared_ptr<PageHost> m_host;
    std::shared_ptr<ProgressHUD> m_feedbackProgressHUD;
};

// The request's signature: the MD5 (lowercase hexadecimal) of the base64 of the system version, the
// constant the support service shares with the app, and the base64 of the MD5 texts of the address
// and of the time stamp as sent.
std::string feedbackSignature(const std::string& systemVersion, const std::string& constant, const std::string& email,
    const std::string& timestamp);

// What the serial-hash field carries for a battery without a serial: a text no MD5 digest can be.
inline constexpr const char* FeedbackNoSerialHash = "no-serial";
