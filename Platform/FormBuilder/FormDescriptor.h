#pragma once

// A whole form: a title and its sections in order. Rows are found by their tag or their index path.
//
//     auto form = FormDescriptor::formDescriptorWithTitle("Send Feedback");
//     auto section = FormSectionDescriptor::formSectionWithTitle("Required");
//     form->addFormSection(section);
//     section->addFormRow(email);
//     controller->setForm(form);

#include "Forward.h"

#include <UIKit/NSIndexPath.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class FormDescriptor {
public:
    static std::shared_ptr<FormDescriptor> formDescriptorWithTitle(std::string title = {});

    explicit FormDescriptor(std::string title);
    FormDescriptor(const FormDescriptor&) = delete;
    FormDescriptor& operator=(const FormDescriptor&) = delete;

    const std::string& title() const { return m_title; }
    const std::vector<std::shared_ptr<FormSectionDescriptor>>& formSections() const { return m_sections; }
    void addFormSection(const std::shared_ptr<FormSectionDescriptor>&);

    // The first row with the tag; null when there is none.
    std::shared_ptr<FormRowDescriptor> formRowWithTag(const std::string& tag) const;
    std::shared_ptr<FormRowDescriptor> formRowAtIndex(const NSIndexPath&) const;
    std::optional<NSIndexPath> indexPathOfFormRow(const FormRowDescriptor&) const;
    // Every row, section by section.
    std::vector<std::shared_ptr<FormRowDescriptor>> allRows() const;

private:
    std::string m_title;
    std::vector<std::shared_ptr<FormSectionDescriptor>> m_sections;
};
