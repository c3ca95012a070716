/*
 * The expression is turned into a predicate once, at construction, and each check runs it over the
 * row's display text. The message travels with every status, whether it passes or fails.
 */
#include "FormValidator.h"

#include "FormRowDescriptor.h"

std::shared_ptr<FormRegexValidator> FormRegexValidator::formRegexValidatorWithMsg(
    std::string message, std::string regex, unsigned options)
{
    return std::make_shared<FormRegexValidator>(std::move(message), std::move(regex), options);
}

FormRegexValidator::FormRegexValidator(std::string message, std::string regex, unsigned options)
    : m_message(std::move(message))
    , m_predicate(NSPredicate::predicateWithMatchesFormat(std::move(regex), options))
{
}

FormValidationStatus FormRegexValidator::isValid(const FormRowDescriptor& row) const
{
    const FormValue& value = row.value();
    if (value.isNull())
        return { true, m_message };
    return { m_predicate->evaluateWithObject(value.displayText()), m_message };
}
