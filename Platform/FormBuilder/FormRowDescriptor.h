#pragma once

// One row of a form: a tag under which its value is read, a row type that decides its cell, a title,
// a placeholder, a value, a required flag and validators; a button row has an action. The row makes
// its cell once, the first time a form controller shows it, and keeps it.
//
//     auto email = FormRowDescriptor::formRowDescriptorWithTag("email", FormRowDescriptorTypeEmail, "Email");
//     email->setRequired(true);
//     email->addValidator(FormRegexValidator::formRegexValidatorWithMsg("not an address", "[^@]+@[^@]+"));

#include "Forward.h"

#include <Base/Value.h>
#include <UIKit/UILabel.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIImage;

// The row types and the cells they get: one-line text fields, a multi-line text view, an on/off
// switch, an image picker and a button.
inline constexpr const char* FormRowDescriptorTypeText = "text";
inline constexpr const char* FormRowDescriptorTypeName = "name";
inline constexpr const char* FormRowDescriptorTypeEmail = "email";
inline constexpr const char* FormRowDescriptorTypeTextView = "textView";
inline constexpr const char* FormRowDescriptorTypeBooleanSwitch = "booleanSwitch";
inline constexpr const char* FormRowDescriptorTypeImage = "image";
inline constexpr const char* FormRowDescriptorTypeButton = "button";

// A row's value: a text or a number, or a picture for an image row; null when the row has none.
struct FormValue {
    platform::Value value;
    std::shared_ptr<UIImage> image;

    bool isNull() const { return !image && value.isNull(); }
    // Null, an empty text: what a required row refuses.
    bool isEmpty() const;
    // The value as text, for validators and cells.
    std::string displayText() const;
};

class FormRowDescriptor : public std::enable_shared_from_this<FormRowDescriptor> {
public:
    using Action = std::function<void(FormRowDescriptor&)>;

    static std::shared_ptr<FormRowDescriptor> formRowDescriptorWithTag(
        std::string tag, std::string rowType, std::string title = {});

    FormRowDescriptor(std::string tag, std::string rowType, std::string title);
    FormRowDescriptor(const FormRowDescriptor&) = delete;
    FormRowDescriptor& operator=(const FormRowDescriptor&) = delete;

    const std::string& tag() const { return m_tag; }
    const std::string& rowType() const { return m_rowType; }
    bool isTextRow() const;
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string placeholder) { m_placeholder = std::move(placeholder); }
    // How a text field lays out its text.
    NSTextAlignment textAlignment() const { return m_textAlignment; }
    void setTextAlignment(NSTextAlignment alignment) { m_textAlignment = alignment; }

    const FormValue& value() const { return m_value; }
    // Sets the value and redraws the row's cell.
    void setValue(FormValue);
    void setValue(platform::Value value) { setValue(FormValue { std::move(value), nullptr }); }
    void setImageValue(std::shared_ptr<UIImage> image) { setValue(FormValue { {}, std::move(image) }); }

    bool isRequired() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    const std::vector<std::shared_ptr<FormValidator>>& validators() const { return m_validators; }
    void addValidator(std::shared_ptr<FormValidator>);
    // The first fault of the row: "missing" for an empty required row, else the first validator's
    // message that fails; nullopt when the row passes.
    std::optional<std::string> doValidation() const;

    const Action& action() const { return m_action; }
    void setAction(Action action) { m_action = std::move(action); }

    // The row's cell, made on first use for the controller that shows it.
    std::shared_ptr<FormBaseCell> cellForFormController(FormViewController&);

private:
    friend class FormSectionDescriptor;

    std::string m_tag;
    std::string m_rowType;
    std::string m_title;
    std::string m_placeholder;
    NSTextAlignment m_textAlignment { NSTextAlignment::Natural };
    FormValue m_value;
    bool m_required { false };
    std::vector<std::shared_ptr<FormValidator>> m_validators;
    Action m_action;
    std::weak_ptr<FormSectionDescriptor> m_section;
    std::shared_ptr<FormBaseCell> m_cell;
};
