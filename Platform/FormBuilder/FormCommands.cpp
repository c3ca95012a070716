// The terminal's commands for the form on screen: list its rows, type into a field, flip a switch,
// choose a photo for an image row and tap the send button. They come with the first form controller,
// as the other screen commands come with what they drive.

#include "FormCommands.h"

#include "FormDescriptor.h"
#include "FormRowDescriptor.h"
#include "FormViewController.h"

#include <CommandLoop/HostCommands.h>
#include <Screen/ScreenCommands.h>
#include <UIKit/UIAlertController.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIImagePickerController.h>
#include <UIKit/UIWindow.h>

#include <mutex>

namespace {

using platform::HostCommands;

void say(const std::string& text) { HostCommands::shared().say(text); }
void fail(const std::string& text) { HostCommands::shared().fail(text); }

// The form that takes touches: in the topmost presented controller, else in the window.
std::shared_ptr<FormViewController> shownForm()
{
    // Without a key window there is no form to find.
    auto window = UIApplication::sharedApplication().keyWindow();
    if (!window)
        return nullptr;
    // Pending layout runs first, so the search sees the views as they now stand.
    window->layoutIfNeeded();
    auto top = window->topmostViewController();
    // When a controller is presented over the root, only its view is searched, so a form lying
    // beneath it is not found. Otherwise the whole window is searched.
    std::shared_ptr<UIView> root = top && top != window->rootViewController() ? top->view() : window;
    auto view = platform::firstVisibleViewMatching(
        root, [](const UIView& view) { return dynamic_cast<FormViewController*>(view.viewController()) != nullptr; });
    if (!view)
        return nullptr;
    // The match is found through a view, and shared_from_this turns its controller back into an
    // owning pointer.
    return std::static_pointer_cast<FormViewController>(view->viewController()->shared_from_this());
}

std::shared_ptr<FormViewController> formOrSay(const char* command)
{
    auto window = UIApplication::sharedApplication().keyWindow();
    // An open alert wins: the command fails rather than act on a form behind the alert.
    if (window && std::dynamic_pointer_cast<UIAlertController>(window->topmostViewController())) {
        fail(std::string(command) + ": an alert is open; answer it with \"alert N\"");
        return nullptr;
    }
    auto form = shownForm();
    if (!form)
        fail(std::string(command) + ": no form on screen");
    return form;
}

// Example: matching rows tagged "a" and "b" give "a, b"; no match gives "none".
std::string tagsOfKind(const FormViewController& form, bool (*matches)(const FormRowDescriptor&))
{
    std::string tags;
    for (auto& row : form.form()->allRows()) {
        if (matches(*row))
            tags += (tags.empty() ? "" : ", ") + row->tag();
    }
    return tags.empty() ? "none" : tags;
}

void listRows(const std::vector<std::string>&)
{
    auto form = formOrSay("form");
    if (!form)
        return;
    std::string text;
    for (auto& row : form->form()->allRows()) {
        // A switch reads as its row shows it, on or off, also before it was ever touched.
        std::string value = row->rowType() == FormRowDescriptorTypeBooleanSwitch
            ? (row->value().value.boolValue() ? "(on)" : "(off)")
            : row->value().isNull() ? "(empty)"
                                    : row->value().displayText();
        // Each row reads like "email (email, required): x@y", one row per line.
        text += (text.empty() ? "" : "\n") + row->tag() + " (" + row->rowType()
            + (row->isRequired() ? ", required" : "") + "): " + value;
    }
    say(text.empty() ? "form: the form has no rows" : text);
}

// The words after the tag, as typed, with "\n" for a line break.
std::string typedText(const std::vector<std::string>& arguments)
{
    std::string text;
    // The words from arguments[1] onward are joined with one blank each. With only a tag given,
    // the text is empty, which empties the row.
    for (size_t i = 1; i < arguments.size(); ++i)
        text += (i > 1 ? " " : "") + arguments[i];
    // Each two-character backslash-n becomes a line break, and the search resumes just after it.
    // Typing a\nb gives "a", a line break, then "b".
    for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
        text.replace(at, 2, "\n");
    return text;
}

void field(const std::vector<std::string>& arguments)
{
    auto form = formOrSay("field");
    // A false result means the tag names no text row, so the message lists the tags that do.
    if (form && !form->enterText(arguments[0], typedText(arguments)))
        fail("field: no text row \"" + arguments[0] + "\" (text rows: "
            + tagsOfKind(*form, [](const FormRowDescriptor& row) { return row.isTextRow(); }) + ")");
}

void toggle(const std::vector<std::string>& arguments)
{
    auto form = formOrSay("toggle");
    if (form && !form->toggleSwitch(arguments[0]))
        fail("toggle: no switch row \"" + arguments[0] + "\" (switches: "
            + tagsOfKind(
                *form, [](const FormRowDescriptor& row) { return row.rowType() == FormRowDescriptorTypeBooleanSwitch; })
            + ")");
}

void pick(const std::vector<std::string>& arguments)
{
    auto form = formOrSay("pick");
    if (!form)
        return;
    auto row = form->form()->formRowWithTag(arguments[0]);
    // The tag is checked here first, so a wrong tag lists the image rows instead of the photos.
    if (!row || row->rowType() != FormRowDescriptorTypeImage)
        return fail("pick: no image row \"" + arguments[0] + "\" (image rows: "
            + tagsOfKind(
                *form, [](const FormRowDescriptor& row) { return row.rowType() == FormRowDescriptorTypeImage; })
            + ")");
    std::string why;
    // choosePhoto either succeeds, or fails with a reason in why, or fails with why left empty.
    // The empty case is treated as a photo not found, and the library's photo names are listed.
    if (form->choosePhoto(arguments[0], arguments[1], &why))
        return;
    if (!why.empty())
        return fail("pick: " + why);
    std::string photos;
    for (auto& name : UIImagePickerController::photoNames())
        photos += (photos.empty() ? "" : ", ") + name;
    fail("pick: no photo \"" + arguments[1] + "\" in " + UIImagePickerController::photoLibraryPath
        + " (photos: " + (photos.empty() ? "none" : photos) + ")");
}

void send(const std::vector<std::string>&)
{
    auto form = formOrSay("send");
    if (!form)
        return;
    // Only the first button row, in section order, is tapped.
    for (auto& row : form->form()->allRows()) {
        if (row->rowType() == FormRowDescriptorTypeButton) {
            form->tapRow(row->tag());
            return;
        }
    }
    fail("send: the form has no button");
}

}

void installFormCommands()
{
    static std::once_flag s_once;
    // Every form controller calls this, and call_once registers the commands a single time.
    std::call_once(s_once, [] {
        auto& commands = HostCommands::shared();
        // The handlers index arguments without checking how many there are, so they depend on
        // these bounds. For example, pick reads arguments[1].
        commands.add(
            "form", "form: list the rows of the form on screen with their tags and values", listRows, { 0, 0 });
        commands.add("field",
            "field TAG [TEXT...]: type TEXT into a text row of the form (\\n for a line break; no TEXT empties it)",
            field, { 1 });
        commands.add("toggle", "toggle TAG: flip a switch row of the form", toggle, { 1, 1 });
        commands.add("pick",
            "pick TAG FILE: choose the photo FILE (a PNG of the device's camera roll) for an image row", pick,
            { 2, 2 });
        commands.add("send", "send: tap the form's button", send, { 0, 0 });
    });
}
