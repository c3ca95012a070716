/*
 * A form holds its sections through shared pointers. A row points back to its section only weakly,
 * and FormSectionDescriptor sets that pointer through its friend access. Copying is deleted, so
 * each section stays one object that its rows can point to.
 */
#pragma once

// A section of a form: a header title, a footer title and its rows in order.

#include "Forward.h"

#include <memory>
#include <string>
#include <vector>

class FormSectionDescriptor : public std::enable_shared_from_this<FormSectionDescriptor> {
public:
    static std::shared_ptr<FormSectionDescriptor> formSectionWithTitle(std::string title = {});

    explicit FormSectionDescriptor(std::string title);
    FormSectionDescriptor(const FormSectionDescriptor&) = delete;
    FormSectionDescriptor& operator=(const FormSectionDescriptor&) = delete;

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::string& footerTitle() const { return m_footerTitle; }
    void setFooterTitle(std::string title) { m_footerTitle = std::move(title); }

    const std::vector<std::shared_ptr<FormRowDescriptor>>& formRows() const { return m_rows; }
    void addFormRow(const std::shared_ptr<FormRowDescriptor>&);

private:
    std::string m_title;
    std::string m_footerTitle;
    std::vector<std::shared_ptr<FormRowDescriptor>> m_rows;
};
