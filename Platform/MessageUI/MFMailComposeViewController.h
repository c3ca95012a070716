#pragma once

// The mail compose sheet. canSendMail answers from the device's "mailAccount" setting. When the sheet
// appears, its recipients, subject and body are appended, one JSON object a line, to
// ".device/mail-compose.log" of the root, where a person or a test sees what would be sent. The user's
// send or cancel (finishWithResult) goes to the mail delegate, which dismisses the sheet.

#include <UIKit/UIViewController.h>

#include <string>
#include <vector>

class MFMailComposeViewController;

enum class MFMailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

class MFMailComposeViewControllerDelegate {
public:
    virtual ~MFMailComposeViewControllerDelegate() = default;
    // `error` is empty unless the result is Failed.
    virtual void mailComposeController(MFMailComposeViewController&, MFMailComposeResult, const std::string& error) = 0;
};

class MFMailComposeViewController : public UIViewController {
public:
    static bool canSendMail();

    MFMailComposeViewControllerDelegate* mailComposeDelegate() const { return m_delegate; }
    void setMailComposeDelegate(MFMailComposeViewControllerDelegate* delegate) { m_delegate = delegate; }

    const std::string& subject() const { return m_subject; }
    void setSubject(std::string subject) { m_subject = std::move(subject); }
    const std::vector<std::string>& toRecipients() const { return m_toRecipients; }
    void setToRecipients(std::vector<std::string> recipients) { m_toRecipients = std::move(recipients); }
    const std::string& messageBody() const { return m_body; }
    bool isBodyHTML() const { return m_bodyIsHTML; }
    void setMessageBody(std::string body, bool isHTML)
    {
        m_body = std::move(body);
        m_bodyIsHTML = isHTML;
    }

    void viewDidAppear(bool animated) override;

    // The user ends the sheet: the delegate hears the result.
    void finishWithResult(MFMailComposeResult);

private:
    MFMailComposeViewControllerDelegate* m_delegate { nullptr };
    std::string m_subject;
    std::vector<std::string> m_toRecipients;
    std::string m_body;
    bool m_bodyIsHTML { false };
};

namespace platform {

constexpr const char* kMailComposeLogPath = "/.device/mail-compose.log";

}
