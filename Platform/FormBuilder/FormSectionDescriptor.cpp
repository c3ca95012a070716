/*
 * Makes sections and links rows back to them. addFormRow ignores a null row and stores the section
 * as the row's weak back-reference, which is empty unless the section is owned by a shared_ptr.
 */
#include "FormSectionDescriptor.h"

#include "FormRowDescriptor.h"

std::shared_ptr<FormSectionDescriptor> FormSectionDescriptor::formSectionWithTitle(std::string title)
{
    return std::make_shared<FormSectionDescriptor>(std::move(title));
}

FormSectionDescriptor::FormSectionDescriptor(std::string title)
    : m_title(std::move(title))
{
}

void FormSectionDescriptor::addFormRow(const std::shared_ptr<FormRowDescriptor>& row)
{
    if (!row)
        return;
    row->m_section = weak_from_this();
    m_rows.push_back(row);
}
