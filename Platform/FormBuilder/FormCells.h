#pragma once

// The cells of the form builder, one kind per row type: text fields (title, and the text or the
// placeholder in parentheses), a text view, a switch, an image picker and a button. A row keeps its
// one cell, so the cells have no reuse identifier. update() shows the row as it is now; a tap on the
// row reaches didSelect().

#include "Forward.h"

#include <UIKit/UIImagePickerController.h>
#include <UIKit/UITableViewCell.h>

#include <memory>

class UISwitch;

class FormBaseCell : public UITableViewCell {
public:
    // The cell for the row's type (a text field for a type the kit does not know).
    static std::shared_ptr<FormBaseCell> makeCell(const std::shared_ptr<FormRowDescriptor>&);

    FormBaseCell(UITableViewCellStyle, std::weak_ptr<FormRowDescriptor>);

    void setFormViewController(FormViewController* controller) { m_controller = controller; }

    // Once, after the cell was made.
    virtual void configure() { }
    // Every time the row's value or looks may have changed.
    virtual void update();
    // The owner tapped the row.
    virtual void didSelect(FormViewController&) { }

protected:
    std::shared_ptr<FormRowDescriptor> rowDescriptor() const { return m_row.lock(); }
    FormViewController* formViewController() const { return m_controller; }
    // The row's value changed through the cell: the row and its controller hear of it.
    void setRowValueFromCell(const platform::Value&);

private:
    std::weak_ptr<FormRowDescriptor> m_row;
    FormViewController* m_controller { nullptr };
};

class FormTextFieldCell : public FormBaseCell {
public:
    explicit FormTextFieldCell(std::weak_ptr<FormRowDescriptor>);
    void update() override;
};

class FormTextViewCell : public FormBaseCell {
public:
    explicit FormTextViewCell(std::weak_ptr<FormRowDescriptor>);
    void configure() override;
    void update() override;
};

class FormSwitchCell : public FormBaseCell {
public:
    explicit FormSwitchCell(std::weak_ptr<FormRowDescriptor>);
    void configure() override;
    void update() override;
    const std::shared_ptr<UISwitch>& switchControl() const { return m_switch; }

private:
    std::shared_ptr<UISwitch> m_switch;
};

class FormImageCell : public FormBaseCell, public UIImagePickerControllerDelegate {
public:
    explicit FormImageCell(std::weak_ptr<FormRowDescriptor>);
    void update() override;
    // Presents the photo picker over the form.
    void didSelect(FormViewController&) override;

    void imagePickerControllerDidFinishPickingImage(UIImagePickerController&, std::shared_ptr<UIImage>) override;
};

class FormButtonCell : public FormBaseCell {
public:
    explicit FormButtonCell(std::weak_ptr<FormRowDescriptor>);
    void configure() override;
    // Runs the row's action.
    void didSelect(FormViewController&) override;
};
