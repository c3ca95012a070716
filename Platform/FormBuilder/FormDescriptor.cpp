/*
 * Holds a form's sections and finds rows within them. Every lookup walks the sections and rows in
 * the order they were added, so when two rows share a tag, the first one wins. allRows builds a
 * fresh flat copy on each call.
 */
#include "FormDescriptor.h"

#include "FormRowDescriptor.h"
#include "FormSectionDescriptor.h"

std::shared_ptr<FormDescriptor> FormDescriptor::formDescriptorWithTitle(std::string title)
{
    return std::make_shared<FormDescriptor>(std::move(title));
}

FormDescriptor::FormDescriptor(std::string title)
    : m_title(std::move(title))
{
}

void FormDescriptor::addFormSection(const std::shared_ptr<FormSectionDescriptor>& section)
{
    // A null section is dropped, so the list never holds a null section.
    if (section)
        m_sections.push_back(section);
}

std::shared_ptr<FormRowDescriptor> FormDescriptor::formRowWithTag(const std::string& tag) const
{
    for (auto& row : allRows()) {
        if (row->tag() == tag)
            return row;
    }
    return nullptr;
}

std::shared_ptr<FormRowDescriptor> FormDescriptor::formRowAtIndex(const NSIndexPath& indexPath) const
{
    // Both indexes are range-checked, so a negative or past-the-end path gives null.
    if (indexPath.section < 0 || size_t(indexPath.section) >= m_sections.size())
        return nullptr;
    auto& rows = m_sections[size_t(indexPath.section)]->formRows();
    if (indexPath.row < 0 || size_t(indexPath.row) >= rows.size())
        return nullptr;
    return rows[size_t(indexPath.row)];
}

std::optional<NSIndexPath> FormDescriptor::indexPathOfFormRow(const FormRowDescriptor& row) const
{
    for (size_t section = 0; section < m_sections.size(); ++section) {
        auto& rows = m_sections[section]->formRows();
        for (size_t index = 0; index < rows.size(); ++index) {
            // Rows are matched by address, not by tag, so this finds that exact row object.
            if (rows[index].get() == &row)
                return NSIndexPath { long(section), long(index) };
        }
    }
    return std::nullopt;
}

std::vector<std::shared_ptr<FormRowDescriptor>> FormDescriptor::allRows() const
{
    std::vector<std::shared_ptr<FormRowDescriptor>> rows;
    for (auto& section : m_sections)
        rows.insert(rows.end(), section->formRows().begin(), section->formRows().end());
    return rows;
}
