/*
 * Builds the table cells that show form rows and refreshes them from the rows. makeCell picks a
 * cell subclass by the row's type. Each cell holds only a weak reference to its row, so every
 * method locks it first and does nothing once the row is gone. A control's edit goes through
 * setRowValueFromCell, which stores the value on the row (whose setValue redraws this cell) and
 * then reports the old and new value to the controller. Image and button cells act on taps in
 * didSelect, and the image cell reports a picked photo the same way as a control's edit.
 */
#include "FormCells.h"

#include "FormRowDescriptor.h"
#include "FormViewController.h"

#include <UIKit/UIImage.h>
#include <UIKit/UISwitch.h>

#include <cmath>
#include <filesystem>

namespace {

// An empty placeholder yields an empty string rather than "()".
std::string placeholderText(const std::string& placeholder)
{
    return placeholder.empty() ? std::string() : "(" + placeholder + ")";
}

// A text on one line of a cell: its line breaks become blanks.
std::string oneLine(std::string text)
{
    // Each '\n' and each '\r' becomes its own blank, so "a\r\nb" shows as "a  b" with two blanks.
    for (auto& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return text;
}

}

// The type string is compared by content against the row type constants. Text, name, email and any
// unknown type all fall through to a text field cell.
std::shared_ptr<FormBaseCell> FormBaseCell::makeCell(const std::shared_ptr<FormRowDescriptor>& row)
{
    const std::string& type = row->rowType();
    if (type == FormRowDescriptorTypeTextView)
        return std::make_shared<FormTextViewCell>(row);
    if (type == FormRowDescriptorTypeBooleanSwitch)
        return std::make_shared<FormSwitchCell>(row);
    if (type == FormRowDescriptorTypeImage)
        return std::make_shared<FormImageCell>(row);
    if (type == FormRowDescriptorTypeButton)
        return std::make_shared<FormButtonCell>(row);
    return std::make_shared<FormTextFieldCell>(row);
}

// The row owns its cell through a shared pointer (m_cell), so the cell keeps only a weak one back
// and never keeps its row alive.
FormBaseCell::FormBaseCell(UITableViewCellStyle style, std::weak_ptr<FormRowDescriptor> row)
    : UITableViewCell(style, {})
    , m_row(std::move(row))
{
}

void FormBaseCell::update()
{
    if (auto row = rowDescriptor())
        textLabel()->setText(row->title());
}

void FormBaseCell::setRowValueFromCell(const platform::Value& value)
{
    auto row = rowDescriptor();
    if (!row)
        return;
    // The old value is copied before setValue replaces it, so the controller gets both. With no
    // controller set, the change is stored and the cell redrawn, but nobody is told.
    FormValue old = row->value();
    row->setValue(value);
    if (m_controller)
        m_controller->formRowDescriptorValueHasChanged(*row, old, row->value());
}

FormTextFieldCell::FormTextFieldCell(std::weak_ptr<FormRowDescriptor> row)
    : FormBaseCell(UITableViewCellStyle::Value1, std::move(row))
{
    setSelectionStyle(UITableViewCellSelectionStyle::None);
}

void FormTextFieldCell::update()
{
    FormBaseCell::update();
    auto row = rowDescriptor();
    if (!row)
        return;
    const FormValue& value = row->value();
    // For example, a value "a\nb" shows as "a b", and an empty value with placeholder "optional"
    // shows "(optional)".
    detailTextLabel()->setText(value.isEmpty() ? placeholderText(row->placeholder()) : oneLine(value.displayText()));
    detailTextLabel()->setTextAlignment(row->textAlignment());
}

FormTextViewCell::FormTextViewCell(std::weak_ptr<FormRowDescriptor> row)
    : FormBaseCell(UITableViewCellStyle::Default, std::move(row))
{
    setSelectionStyle(UITableViewCellSelectionStyle::None);
}

// Zero lines lets the label wrap without limit.
void FormTextViewCell::configure() { textLabel()->setNumberOfLines(0); }

void FormTextViewCell::update()
{
    // This does not call FormBaseCell::update, because the title and the value share textLabel.
    // Title "Note" with value "hi" reads "Note hi".
    auto row = rowDescriptor();
    if (!row)
        return;
    // The whole message, on as many lines as it takes.
    const FormValue& value = row->value();
    std::string text = value.isEmpty() ? placeholderText(row->placeholder()) : value.displayText();
    textLabel()->setText(row->title().empty() ? text : row->title() + " " + text);
}

FormSwitchCell::FormSwitchCell(std::weak_ptr<FormRowDescriptor> row)
    : FormBaseCell(UITableViewCellStyle::Default, std::move(row))
    , m_switch(std::make_shared<UISwitch>())
{
    setSelectionStyle(UITableViewCellSelectionStyle::None);
}

void FormSwitchCell::configure()
{
    // The row calls configure only once per cell, so the target is added a single time. Each flip
    // sends the switch's new on state through setRowValueFromCell.
    setAccessoryView(m_switch);
    UISwitch* control = m_switch.get();
    m_switch->addTarget(
        [this, control] { setRowValueFromCell(platform::Value(control->isOn())); }, UIControlEventValueChanged);
}

void FormSwitchCell::update()
{
    FormBaseCell::update();
    if (auto row = rowDescriptor())
        m_switch->setOn(row->value().value.boolValue());
}

FormImageCell::FormImageCell(std::weak_ptr<FormRowDescriptor> row)
    : FormBaseCell(UITableViewCellStyle::Value1, std::move(row))
{
}

void FormImageCell::update()
{
    FormBaseCell::update();
    auto row = rowDescriptor();
    auto image = row ? row->value().image : nullptr;
    if (!image) {
        detailTextLabel()->setText({});
        return;
    }
    // Shows the file name without folder or extension, and the size rounded to whole numbers. For
    // example, "/x/cat.png" at 100.4 by 99.6 reads "[cat 100x100]".
    std::string name = std::filesystem::path(image->name()).stem().string();
    CGSize size = image->size();
    detailTextLabel()->setText("[" + name + " " + std::to_string(long(std::lround(size.width))) + "x"
        + std::to_string(long(std::lround(size.height))) + "]");
}

void FormImageCell::didSelect(FormViewController& controller)
{
    auto picker = std::make_shared<UIImagePickerController>();
    picker->setSourceType(UIImagePickerControllerSourceType::PhotoLibrary);
    // shared_from_this needs the cell to be owned by a shared_ptr already, as makeCell ensures.
    picker->setDelegate(std::static_pointer_cast<FormImageCell>(shared_from_this()));
    controller.presentViewController(picker, true);
}

void FormImageCell::imagePickerControllerDidFinishPickingImage(
    UIImagePickerController& picker, std::shared_ptr<UIImage> image)
{
    auto row = rowDescriptor();
    // A null image or a vanished row leaves the value as it was, but the picker is dismissed
    // either way.
    if (row && image) {
        FormValue old = row->value();
        row->setImageValue(std::move(image));
        if (auto* controller = formViewController())
            controller->formRowDescriptorValueHasChanged(*row, old, row->value());
    }
    picker.dismissViewControllerAnimated(true);
}

FormButtonCell::FormButtonCell(std::weak_ptr<FormRowDescriptor> row)
    : FormBaseCell(UITableViewCellStyle::Default, std::move(row))
{
}

void FormButtonCell::configure() { textLabel()->setTextAlignment(NSTextAlignment::Center); }

void FormButtonCell::didSelect(FormViewController&)
{
    auto row = rowDescriptor();
    // A button row without an action makes the tap do nothing.
    if (row && row->action())
        row->action()(*row);
}
