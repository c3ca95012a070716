/*
 * Keeps text with a list of attribute runs in text order, each covering a byte range.
 * addAttributes cuts runs at the range's ends with splitAt so that whole runs take the new
 * attributes. Runs are never merged again, so equality compares the run layout as well as the
 * attributes.
 */
#include "NSAttributedString.h"

#include <algorithm>

NSAttributedString::NSAttributedString(std::string text, NSTextAttributes attributes)
    : m_text(std::move(text))
{
    // Empty text has no runs.
    if (!m_text.empty())
        m_runs.push_back({ 0, m_text.size(), std::move(attributes) });
}

NSTextAttributes NSAttributedString::attributesAtIndex(size_t index) const
{
    for (auto& run : m_runs) {
        if (index >= run.location && index < run.location + run.length)
            return run.attributes;
    }
    // An index in no run, past the end for example, gives empty attributes.
    return {};
}

void NSAttributedString::splitAt(size_t index)
{
    for (size_t i = 0; i < m_runs.size(); ++i) {
        auto& run = m_runs[i];
        // Only a run holding the index strictly inside is cut: run {0, 10} split at 4 becomes {0,
        // 4} and {4, 6}; an index on a boundary leaves the runs as they are.
        if (index > run.location && index < run.location + run.length) {
            Run tail { index, run.location + run.length - index, run.attributes };
            run.length = index - run.location;
            m_runs.insert(m_runs.begin() + long(i) + 1, tail);
            return;
        }
    }
}

void NSAttributedString::addAttributes(const NSTextAttributes& attributes, size_t location, size_t length)
{
    if (location >= m_text.size())
        return;
    size_t end = std::min(m_text.size(), location + length);
    splitAt(location);
    splitAt(end);
    for (auto& run : m_runs) {
        // Attributes absent from `attributes` keep their old values, so this can set an attribute
        // but never clear one.
        if (run.location >= location && run.location + run.length <= end) {
            if (attributes.font)
                run.attributes.font = attributes.font;
            if (attributes.foregroundColor)
                run.attributes.foregroundColor = attributes.foregroundColor;
        }
    }
}

void NSAttributedString::appendAttributedString(const NSAttributedString& other)
{
    size_t offset = m_text.size();
    m_text += other.m_text;
    // The other string's runs are shifted by this text's length; neighbouring runs with equal
    // attributes stay separate.
    for (auto run : other.m_runs) {
        run.location += offset;
        m_runs.push_back(run);
    }
}

bool NSAttributedString::operator==(const NSAttributedString& other) const
{
    if (m_text != other.m_text || m_runs.size() != other.m_runs.size())
        return false;
    for (size_t i = 0; i < m_runs.size(); ++i) {
        auto& a = m_runs[i];
        auto& b = other.m_runs[i];
        if (a.location != b.location || a.length != b.length || !(a.attributes == b.attributes))
            return false;
    }
    return true;
}
