/*
 * Keeps a row's value, validators and cell. Setting a value redraws the cell once one exists.
 * cellForFormController makes the cell lazily, and because it passes shared_from_this, the row
 * must be owned by a shared_ptr.
 */
#include "FormRowDescriptor.h"

#include "FormCells.h"
#include "FormValidator.h"

#include <UIKit/UIImage.h>

#include <filesystem>

bool FormValue::isEmpty() const
{
    // An image counts as content, whatever the value field holds.
    if (image)
        return false;
    // A text made only of blanks is not empty.
    return value.isNull() || (value.isString() && value.string()->empty());
}

std::string FormValue::displayText() const
{
    if (image)
        return image->name();
    // Booleans become "1" or "0", which is the text a regex validator sees for a switch row.
    if (value.isBool())
        return value.boolValue() ? "1" : "0";
    return value.stringValue();
}

std::shared_ptr<FormRowDescriptor> FormRowDescriptor::formRowDescriptorWithTag(
    std::string tag, std::string rowType, std::string title)
{
    return std::make_shared<FormRowDescriptor>(std::move(tag), std::move(rowType), std::move(title));
}

FormRowDescriptor::FormRowDescriptor(std::string tag, std::string rowType, std::string title)
    : m_tag(std::move(tag))
    , m_rowType(std::move(rowType))
    , m_title(std::move(title))
{
}

bool FormRowDescriptor::isTextRow() const
{
    return m_rowType == FormRowDescriptorTypeText || m_rowType == FormRowDescriptorTypeName
        || m_rowType == FormRowDescriptorTypeEmail || m_rowType == FormRowDescriptorTypeTextView;
}

void FormRowDescriptor::setValue(FormValue value)
{
    m_value = std::move(value);
    // Before the row is first shown it has no cell, so the value is only stored.
    if (m_cell)
        m_cell->update();
}

void FormRowDescriptor::addValidator(std::shared_ptr<FormValidator> validator)
{
    if (validator)
        m_validators.push_back(std::move(validator));
}

std::optional<std::string> FormRowDescriptor::doValidation() const
{
    // The required check comes first. An empty required email row returns "missing" without
    // running its regex.
    if (m_required && m_value.isEmpty())
        return "missing";
    for (auto& validator : m_validators) {
        FormValidationStatus status = validator->isValid(*this);
        if (!status.isValid)
            return status.message;
    }
    return std::nullopt;
}

std::shared_ptr<FormBaseCell> FormRowDescriptor::cellForFormController(FormViewController& controller)
{
    if (!m_cell) {
        m_cell = FormBaseCell::makeCell(shared_from_this());
        // configure runs only for a new cell. Setting the controller and update run on every call,
        // so a later controller replaces the earlier one.
        m_cell->configure();
    }
    m_cell->setFormViewController(&controller);
    m_cell->update();
    return m_cell;
}
