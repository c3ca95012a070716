/*
 * Backs the mail sheet: appearing registers the sheet as the one on screen and appends a JSON line
 * of its contents to the compose log. The host command "mail send|cancel" looks up that sheet and
 * calls finishWithResult, which forgets it as shown, writes a sent message into the next numbered
 * outbox folder, turns Sent into Failed when that write fails, and then tells the delegate. The
 * command's reply comes from the host's CommandReply when one is set, and otherwise from the
 * outcome.
 */
#include "MFMailComposeViewController.h"

#include <Base/FileSystem.h>
#include <Base/ProcessState.h>
#include <CommandLoop/HostCommands.h>
#include <SimulatedDevice/DeviceSettings.h>

#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>

namespace {

// Held weakly, so the record never keeps a sheet alive; once every owner drops it, shownSheet
// finds nothing.
std::weak_ptr<MFMailComposeViewController> s_shownSheet;
MFMailComposeViewController::CommandReply s_commandReply;
// The lambda empties the reply, so afterwards the command answers with its own messages again.
platform::ProcessStateReset s_forgetCommandReply([] { s_commandReply = nullptr; });

// What the sheet shows in a snapshot of the screen.
class MailSheetView : public UIView {
public:
    explicit MailSheetView(const MFMailComposeViewController& sheet)
        : m_sheet(sheet)
    {
    }

    std::string snapshotText() const override
    {
        std::string to;
        // Joins with ", ": {"a", "b"} gives "a, b".
        for (auto& recipient : m_sheet.toRecipients())
            to += (to.empty() ? "" : ", ") + recipient;
        std::string text = "[mail sheet] to: " + (to.empty() ? std::string("(nobody yet)") : to);
        text += "\n  subject: " + m_sheet.subject();
        for (auto& attachment : m_sheet.attachments())
            text += "\n  attached: " + attachment.fileName + " (" + attachment.mimeType + ", "
                + std::to_string(attachment.data.size()) + " bytes)";
        return text + "\n  (mail send | mail cancel)";
    }

private:
    // A reference, so each snapshot reads the sheet's current fields; the view relies on the
    // controller outliving it.
    const MFMailComposeViewController& m_sheet;
};

// A name inside the message's folder: the last part of what was given, never a way out of the folder.
std::string plainFileName(const std::string& name)
{
    // Keeps what follows the last '/': "dir/report.pdf" gives "report.pdf", "dir/" gives "", which
    // then becomes "attachment-". "message.txt" is prefixed too, so an attachment cannot overwrite
    // the message file.
    std::string plain = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
    if (plain.empty() || plain == "." || plain == ".." || plain == "message.txt")
        plain = "attachment-" + plain;
    for (char& c : plain) {
        // A NUL would cut the path short when it reaches the file system.
        if (c == '\0')
            c = '_';
    }
    return plain;
}

void installMailCommands()
{
    static std::once_flag s_once;
    // Both the constructor and installCommand come here; call_once makes the first caller register
    // the command and the rest do nothing.
    std::call_once(s_once, [] {
        auto& commands = platform::HostCommands::shared();
        platform::HostCommands::Owner owner("mail sheet");
        commands.add("mail", "mail send|cancel: send or cancel the mail sheet on screen",
            [](const std::vector<std::string>& arguments) {
                auto& commands = platform::HostCommands::shared();
                if (arguments[0] != "send" && arguments[0] != "cancel")
                    return commands.failUsage("mail");
                auto sheet = MFMailComposeViewController::shownSheet();
                if (!sheet)
                    return commands.fail("mail: no mail sheet on screen");
                // Sent may still end as Failed inside finishWithResult; the outbox folder below
                // tells which.
                auto result = arguments[0] == "send" ? MFMailComposeResult::Sent : MFMailComposeResult::Cancelled;
                sheet->finishWithResult(result);
                if (s_commandReply)
                    return s_commandReply(*sheet, result);
                if (arguments[0] == "cancel")
                    return commands.say("Mail: cancelled");
                // The folder is empty when the outbox write failed, which leads to the failure
                // message.
                if (auto folder = sheet->outboxFolder())
                    return commands.say("Mail: sent, in " + platform::hostPath(*folder).string());
                commands.fail("mail: could not be written to the outbox");
            },
            { 1, 1 });
    });
}

}

MFMailComposeViewController::MFMailComposeViewController()
    : m_navigationBar(std::make_shared<UINavigationBar>())
{
    installMailCommands();
}

void MFMailComposeViewController::installCommand() { installMailCommands(); }

void MFMailComposeViewController::setCommandReply(CommandReply reply) { s_commandReply = std::move(reply); }

bool MFMailComposeViewController::canSendMail() { return platform::DeviceSettings::value("mailAccount").boolValue(); }

void MFMailComposeViewController::addAttachmentData(platform::Data data, std::string mimeType, std::string fileName)
{
    m_attachments.push_back({ std::move(data), std::move(mimeType), std::move(fileName) });
}

void MFMailComposeViewController::loadView() { setView(std::make_shared<MailSheetView>(*this)); }

void MFMailComposeViewController::viewDidAppear(bool)
{
    // shared_from_this requires the sheet to be owned by a shared_ptr when it appears.
    s_shownSheet = std::static_pointer_cast<MFMailComposeViewController>(shared_from_this());
    nlohmann::json attachments = nlohmann::json::array();
    for (auto& attachment : m_attachments)
        attachments.push_back({ { "fileName", attachment.fileName }, { "mimeType", attachment.mimeType },
            { "size", attachment.data.size() } });
    nlohmann::json sheet = {
        { "to", m_toRecipients },
        { "subject", m_subject },
        { "body", m_body },
        { "isHTML", m_bodyIsHTML },
        { "attachments", attachments },
    };
    // Texts that are not valid UTF-8 are written with replacement characters rather than dropped.
    platform::appendToLog(
        platform::kMailComposeLogPath, sheet.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

std::shared_ptr<MFMailComposeViewController> MFMailComposeViewController::shownSheet() { return s_shownSheet.lock(); }

std::optional<std::string> MFMailComposeViewController::writeToOutbox() const
{
    if (!platform::createDirectories(platform::kMailOutboxPath))
        return std::nullopt;
    // A link there would have the message written wherever it leads, outside the device too.
    std::error_code linkError;
    if (std::filesystem::is_symlink(platform::hostPath(platform::kMailOutboxPath), linkError))
        return std::nullopt;
    // Each message takes the next free number; creating the folder claims it.
    for (int number = 1; number < 100000; ++number) {
        char name[16];
        // "%04d" pads to four digits; 10000 and above print as five, which still fits the buffer.
        std::snprintf(name, sizeof name, "/%04d", number);
        std::string folder = std::string(platform::kMailOutboxPath) + name;
        std::error_code error;
        // create_directory returns false with no error when the folder already exists, so the next
        // number is tried. With 0001 and 0002 present, the message gets "/0003". A real error ends
        // the attempt.
        if (!std::filesystem::create_directory(platform::hostPath(folder), error)) {
            if (error)
                return std::nullopt;
            continue;
        }
        std::string to;
        for (auto& recipient : m_toRecipients)
            to += (to.empty() ? "" : ", ") + recipient;
        std::string message = "To: " + to + "\nSubject: " + m_subject
            + "\nContent-Type: " + (m_bodyIsHTML ? "text/html" : "text/plain") + "; charset=utf-8\n";
        for (auto& attachment : m_attachments)
            message += "Attachment: " + plainFileName(attachment.fileName) + " (" + attachment.mimeType + ")\n";
        message += "\n" + m_body + "\n";
        // Once written is false, the && skips the remaining writes; the claimed folder stays
        // behind and the result is empty.
        bool written = platform::writeFileAtomically(folder + "/message.txt", message).succeeded();
        for (auto& attachment : m_attachments) {
            written = written
                && platform::writeFileAtomically(folder + "/" + plainFileName(attachment.fileName),
                    std::string_view(reinterpret_cast<const char*>(attachment.data.data()), attachment.data.size()));
        }
        return written ? std::optional(folder) : std::nullopt;
    }
    return std::nullopt;
}

void MFMailComposeViewController::finishWithResult(MFMailComposeResult result)
{
    // Keeps this controller alive through the delegate call, even if dismissing the sheet drops
    // its other owners.
    auto keepAlive = shared_from_this();
    // Clears the record only when it points at this sheet, so finishing an older sheet leaves a
    // newer one findable.
    if (s_shownSheet.lock().get() == this)
        s_shownSheet.reset();
    if (result == MFMailComposeResult::Sent) {
        m_outboxFolder = writeToOutbox();
        // A message that cannot be put in the outbox was not sent.
        if (!m_outboxFolder)
            result = MFMailComposeResult::Failed;
    }
    // The delegate gets "failed" as the error text only for Failed, and an empty string for every
    // other result.
    if (m_delegate)
        m_delegate->mailComposeController(*this, result, result == MFMailComposeResult::Failed ? "failed" : "");
}
