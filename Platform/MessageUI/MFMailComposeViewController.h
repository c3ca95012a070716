#pragma once

// The mail compose sheet. canSendMail answers from the device's "mailAccount" setting. When the sheet
// appears, its recipients, subject, body and attachments are appended, one JSON object a line, to
// ".device/mail-compose.log" of the root. The user's send or cancel (finishWithResult) goes to the
// mail delegate, which dismisses the sheet; a sent message lands in ".device/outbox/NNNN/" of the root:
// "message.txt" with its header and body, and each attachment as a file of its own name, so a person
// opens what was sent with any program.
//
// Hosts that show an app get the command "mail send|cancel" for the sheet on screen.

#include <Base/Value.h>
#include <UIKit/UINavigationBar.h>
#include <UIKit/UIViewController.h>

#include <functional>
#include <optional>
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

struct MFMailAttachment {
    platform::Data data;
    std::string mimeType;
    std::string fileName;
};

class MFMailComposeViewController : public UIViewController {
public:
    MFMailComposeViewController();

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
    void addAttachmentData(platform::Data data, std::string mimeType, std::string fileName);
    const std::vector<MFMailAttachment>& attachments() const { return m_attachments; }
    // The sheet's own bar, whose title attributes the presenter may set.
    const std::shared_ptr<UINavigationBar>& navigationBar() const { return m_navigationBar; }

    void loadView() override;
    void viewDidAppear(bool animated) override;
    bool isSnapshotSheet() const override { return true; }

    // The user ends the sheet: a sent message goes to the outbox, then the delegate hears the result.
    void finishWithResult(MFMailComposeResult);
    // The outbox folder (a device path) of the message once it was sent.
    const std::optional<std::string>& outboxFolder() const { return m_outboxFolder; }

    // The sheet on screen (appeared and not finished), if any.
    static std::shared_ptr<MFMailComposeViewController> shownSheet();

    // The host command `mail send|cancel` is the kit's, registered once: with the first sheet, or
    // earlier by a host that wants it listed from its start. It finishes the sheet on screen and
    // replies where the message went; a host that tells its own story of the screen (the Settings
    // host: "Mail: closed") gives the reply instead.
    static void installCommand();
    using CommandReply = std::function<void(MFMailComposeViewController&, MFMailComposeResult)>;
    static void setCommandReply(CommandReply);

private:
    std::optional<std::string> writeToOutbox() const;

    MFMailComposeViewControllerDelegate* m_delegate { nullptr };
    std::string m_subject;
    std::vector<std::string> m_toRecipients;
    std::string m_body;
    bool m_bodyIsHTML { false };
    std::vector<MFMailAttachment> m_attachments;
    std::shared_ptr<UINavigationBar> m_navigationBar;
    std::optional<std::string> m_outboxFolder;
};

namespace platform {

constexpr const char* kMailComposeLogPath = "/.device/mail-compose.log";
constexpr const char* kMailOutboxPath = "/.device/outbox";

}
