/*
 * Drives a mail compose sheet from a Presenter that acts as its delegate, records each result and
 * dismisses the sheet. The fixture makes the presenter appear first, so that presenting actually
 * shows the sheet. present builds a sheet with a fixed subject, body and one text/csv attachment.
 * Finishing a sheet as sent writes a numbered folder under /.device/outbox holding message.txt and
 * the attachment. The tests check the numbering, how attachment names are made local, the host
 * command that finishes the shown sheet, and failure when the outbox path is a file or a link.
 */
#include "Support/DeviceFixture.h"

#include <Base/FileSystem.h>
#include <CommandLoop/HostCommands.h>
#include <MessageUI/MFMailComposeViewController.h>

#include <algorithm>
#include <filesystem>

using platform::Value;

namespace {

class Presenter : public UIViewController, public MFMailComposeViewControllerDelegate {
public:
    // Dismissing inside the callback is what leaves the presenter with nothing presented once a
    // sheet finishes.
    void mailComposeController(MFMailComposeViewController&, MFMailComposeResult result, const std::string&) override
    {
        results.push_back(result);
        dismissViewControllerAnimated(true);
    }
    std::vector<MFMailComposeResult> results;
};

class MailCompose : public testing_support::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // The presenter is on screen, so what it presents appears.
        m_presenter->beginAppearanceTransition(true, false);
        m_presenter->endAppearanceTransition();
    }

    // Returns the sheet still open; the caller finishes it with finishWithResult.
    std::shared_ptr<MFMailComposeViewController> present(const std::string& attachmentName, const std::string& bytes)
    {
        auto sheet = std::make_shared<MFMailComposeViewController>();
        sheet->setMailComposeDelegate(m_presenter.get());
        sheet->setSubject("Tamsio Data Export");
        sheet->setMessageBody("Thank you.", false);
        sheet->addAttachmentData(platform::Data(bytes.begin(), bytes.end()), "text/csv", attachmentName);
        m_presenter->presentViewController(sheet, true);
        return sheet;
    }

    std::shared_ptr<Presenter> m_presenter = std::make_shared<Presenter>();
};

TEST_F(MailCompose, SendingPutsTheMessageAndItsAttachmentInTheOutbox)
{
    auto sheet = present("Tamsio.csv", "Date;Measurements\n1/2/24;3\n");
    EXPECT_EQ(MFMailComposeViewController::shownSheet(), sheet);
    sheet->finishWithResult(MFMailComposeResult::Sent);

    EXPECT_EQ(m_presenter->results, std::vector { MFMailComposeResult::Sent });
    EXPECT_FALSE(m_presenter->presentedViewController());
    EXPECT_FALSE(MFMailComposeViewController::shownSheet());
    // The first message sent on a fresh device gets folder 0001.
    ASSERT_EQ(sheet->outboxFolder(), "/.device/outbox/0001");
    EXPECT_EQ(platform::readFile("/.device/outbox/0001/Tamsio.csv"), "Date;Measurements\n1/2/24;3\n");
    // The header comes first, with an empty To line because no recipient was set. A blank line
    // then separates it from the body.
    EXPECT_EQ(platform::readFile("/.device/outbox/0001/message.txt"),
        "To: \nSubject: Tamsio Data Export\nContent-Type: text/plain; charset=utf-8\n"
        "Attachment: Tamsio.csv (text/csv)\n\nThank you.\n");

    // The next message takes the next folder; a cancelled one leaves none.
    present("Tamsio.csv", "x")->finishWithResult(MFMailComposeResult::Cancelled);
    // The cancelled message took no folder number, so this one is 0002.
    present("Tamsio.csv", "y")->finishWithResult(MFMailComposeResult::Sent);
    auto folders = platform::contentsOfDirectory("/.device/outbox");
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string> { "0001", "0002" }));
    EXPECT_EQ(platform::readFile("/.device/outbox/0002/Tamsio.csv"), "y");
}

TEST_F(MailCompose, AttachmentNamesStayInsideTheMessageFolder)
{
    // Each name becomes a plain file name inside its own folder. Path parts are dropped, so
    // "../../escape.csv" becomes escape.csv and "/etc/passwd" becomes passwd. ".." and
    // message.txt, which would clash with the message file, get the attachment- prefix.
    for (auto name : { "../../escape.csv", "/etc/passwd", "..", "message.txt" })
        present(name, "data")->finishWithResult(MFMailComposeResult::Sent);
    EXPECT_FALSE(platform::fileExists("/.device/escape.csv"));
    EXPECT_EQ(platform::readFile("/.device/outbox/0001/escape.csv"), "data");
    EXPECT_EQ(platform::readFile("/.device/outbox/0002/passwd"), "data");
    EXPECT_EQ(platform::readFile("/.device/outbox/0003/attachment-.."), "data");
    EXPECT_EQ(platform::readFile("/.device/outbox/0004/attachment-message.txt"), "data");
}

TEST_F(MailCompose, AnOutboxThatCannotBeWrittenFailsTheSending)
{
    // A regular file sits where the outbox folder belongs, so no numbered folder can be made.
    writeFile("/.device/outbox", "a file where the folder belongs");
    auto sheet = present("Tamsio.csv", "data");
    sheet->finishWithResult(MFMailComposeResult::Sent);
    // The sheet was finished as sent, but the delegate hears Failed.
    EXPECT_EQ(m_presenter->results, std::vector { MFMailComposeResult::Failed });
    EXPECT_FALSE(sheet->outboxFolder());
}

// Nor is one that is a link: the message would be written wherever it leads, outside the device too.
TEST_F(MailCompose, AnOutboxThatIsALinkFailsTheSendingAndWritesNothingThere)
{
    platform::createDirectories("/elsewhere");
    // platform::hostPath turns device paths into ones std::filesystem can use. The link points the
    // outbox at /elsewhere.
    std::filesystem::create_symlink(platform::hostPath("/elsewhere"), platform::hostPath("/.device/outbox"));
    auto sheet = present("Tamsio.csv", "data");
    sheet->finishWithResult(MFMailComposeResult::Sent);
    EXPECT_EQ(m_presenter->results, std::vector { MFMailComposeResult::Failed });
    EXPECT_FALSE(sheet->outboxFolder());
    // The folder behind the link stays empty.
    EXPECT_EQ(platform::contentsOfDirectory("/elsewhere"), std::vector<std::string> {});
}

TEST_F(MailCompose, TheHostsMailCommandFinishesTheSheetOnScreen)
{
    auto& commands = platform::HostCommands::shared();
    auto sheet = present("Tamsio.csv", "data");
    // The shared command registry must already hold the mail command when a sheet is shown.
    ASSERT_TRUE(commands.contains("mail"));
    EXPECT_TRUE(commands.run("mail send"));
    EXPECT_EQ(m_presenter->results, std::vector { MFMailComposeResult::Sent });
    EXPECT_TRUE(platform::fileExists("/.device/outbox/0001/Tamsio.csv"));
    // Nothing on screen any more: the command fails and sends nothing.
    size_t failures = commands.failureCount();
    // run still returns true when the command cannot act. The failure shows only as a rise in
    // failureCount, and no second result reaches the delegate.
    EXPECT_TRUE(commands.run("mail send"));
    EXPECT_EQ(commands.failureCount(), failures + 1);
    EXPECT_EQ(m_presenter->results.size(), 1u);
}

}
