#pragma once

// A check of one form row's value. The regular-expression validator passes when the whole value
// matches its expression (ICU's syntax); a row without a value passes, since a missing value is the
// row's required flag's business. The message says what is wrong; showing it is the form's choice.
//
//     row->addValidator(FormRegexValidator::formRegexValidatorWithMsg("At least 6 characters", "^.{6,}$"));

#include "Forward.h"

#include <Foundation/NSPredicate.h>

#include <memory>
#include <string>

struct FormValidationStatus {
    bool isValid { true };
    std::string message;
};

class FormValidator {
public:
    virtual ~FormValidator() = default;
    virtual FormValidationStatus isValid(const FormRowDescriptor&) const = 0;
};

class FormRegexValidator : public FormValidator {
public:
    // `options` are NSRegularExpressionOptions: by default "." does not take line breaks.
    static std::shared_ptr<FormRegexValidator> formRegexValidatorWithMsg(
        std::string message, std::string regex, unsigned options = 0);

    FormRegexValidator(std::string message, std::string regex, unsigned options);

    const std::string& message() const { return m_message; }
    const std::string& regex() const { return m_predicate->pattern(); }
    FormValidationStatus isValid(const FormRowDescriptor&) const override;

private:
    std::string m_message;
    std::shared_ptr<NSPredicate> m_predicate;
};
