/*
 * Lays out sections from top to bottom into offsets and heights (m_sections), then shows only the
 * headers, cells and footers that overlap the visible range. reloadData drops everything shown and
 * asks again for the row counts. computeLayout turns the heights into m_sections and the content
 * size. showRowsInView walks m_sections against the offset, takes new cells from the data source
 * and recycles the cells that left, and it lays the rows out again when a measured automatic
 * height changed. layoutSubviews runs the first reload, and after that it either lays out again on
 * a size change or only updates what is shown when the offset changed.
 */
#include "UITableView.h"

#include <algorithm>

// Grouped tables get 38 for headers and 18 for footers, and plain tables get 28 and 0.
// computeLayout uses these when the delegate gives no height.
UITableView::UITableView(CGRect frame, UITableViewStyle style)
    : UIScrollView(frame)
    , m_style(style)
    , m_sectionHeaderHeight(style == UITableViewStyle::Grouped ? 38 : 28)
    , m_sectionFooterHeight(style == UITableViewStyle::Grouped ? 18 : 0)
{
}

// The old header is detached before it is replaced, and null only removes it. Its frame is set in
// computeLayout.
void UITableView::setTableHeaderView(std::shared_ptr<UIView> view)
{
    if (m_tableHeaderView)
        m_tableHeaderView->removeFromSuperview();
    m_tableHeaderView = std::move(view);
    if (m_tableHeaderView)
        addSubview(m_tableHeaderView);
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> view)
{
    if (m_tableFooterView)
        m_tableFooterView->removeFromSuperview();
    m_tableFooterView = std::move(view);
    if (m_tableFooterView)
        addSubview(m_tableFooterView);
}

// Sections out of range, including negative ones, count as having no rows. tapRowAtIndexPath
// relies on this for its upper bound on the section.
long UITableView::numberOfRowsInSection(long section) const
{
    return section >= 0 && section < long(m_rowCounts.size()) ? m_rowCounts[size_t(section)] : 0;
}

void UITableView::enqueue(const std::shared_ptr<UITableViewCell>& cell)
{
    cell->removeFromSuperview();
    // Clears the selection so that a reused cell does not show its old row's state.
    cell->setSelected(false);
    // A cell without a reuse identifier belongs to its row alone (a form's cells): it is never pooled.
    if (!cell->reuseIdentifier().empty())
        m_reusePool[cell->reuseIdentifier()].push_back(cell);
}

void UITableView::reloadData()
{
    // Holds the table while data source and delegate callbacks run. It is null, and holds nothing,
    // when the table is not owned by a shared_ptr.
    auto keepAlive = weak_from_this().lock();
    // Cells go into the pool in the map's order, and the FIFO pool hands them back in that same
    // order.
    for (auto& [indexPath, cell] : m_shownCells)
        enqueue(cell);
    m_shownCells.clear();
    for (auto& [section, header] : m_shownHeaders)
        header->removeFromSuperview();
    m_shownHeaders.clear();
    for (auto& [section, footer] : m_shownFooters)
        footer->removeFromSuperview();
    m_shownFooters.clear();

    m_rowCounts.clear();
    if (auto dataSource = this->dataSource()) {
        // Negative section and row counts are treated as zero.
        long sections = std::max(0L, dataSource->numberOfSectionsInTableView(*this));
        for (long section = 0; section < sections; ++section)
            m_rowCounts.push_back(std::max(0L, dataSource->numberOfRowsInSection(*this, section)));
    }
    // The selection is dropped only when its row no longer exists; otherwise it stays on the same
    // index path, even if the data there changed.
    if (m_selectedRow
        && (m_selectedRow->section >= numberOfSections()
            || m_selectedRow->row >= numberOfRowsInSection(m_selectedRow->section)))
        m_selectedRow.reset();
    // Set before layout, so a layoutSubviews during the reload does not reload again.
    m_loaded = true;
    computeLayout();
    // Content that shrank under a scrolled offset comes back into view, as on the platform: the offset
    // is kept within the new content, once by the estimated heights and again by the measured ones.
    clampContentOffset();
    showRowsInView();
    // Measuring the shown cells can shrink the content further, so the offset is clamped a second
    // time and the visible rows are updated again.
    if (clampContentOffset())
        showRowsInView();
}

// Only moves the offset up. For example, content of 800 in bounds of 600 with a top inset of 64
// gives a visible height of 536 and a bottom of 264, so an offset of 400 becomes 264. Offsets
// above zero are left as they are.
bool UITableView::clampContentOffset()
{
    // The same visible height as the rows in view are measured against.
    double visible = std::max(0.0, bounds().height() - contentInset().top);
    double bottom = std::max(0.0, contentSize().height - visible);
    if (contentOffset().y <= bottom)
        return false;
    setContentOffset({ contentOffset().x, bottom });
    return true;
}

// Unknown or empty identifiers give null. The oldest pooled cell is handed out first and gets
// prepareForReuse before it is returned.
std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    auto it = m_reusePool.find(identifier);
    if (it == m_reusePool.end() || it->second.empty())
        return nullptr;
    auto cell = it->second.front();
    it->second.pop_front();
    cell->prepareForReuse();
    return cell;
}

// Order of precedence: a non-negative height from the delegate, then a non-negative fixed row
// height, then a measured height, then the estimate, then 44. UITableViewAutomaticDimension is -1,
// so it falls through every check that requires a value of zero or more.
double UITableView::heightOfRow(const NSIndexPath& indexPath)
{
    if (auto delegate = this->delegate()) {
        if (auto height = delegate->heightForRowAtIndexPath(*this, indexPath); height && *height >= 0)
            return *height;
    }
    if (m_rowHeight >= 0)
        return m_rowHeight;
    if (auto measured = m_measuredHeights.find(indexPath); measured != m_measuredHeights.end())
        return measured->second;
    return m_estimatedRowHeight > 0 ? m_estimatedRowHeight : 44;
}

void UITableView::computeLayout()
{
    auto delegate = this->delegate();
    auto dataSource = this->dataSource();
    m_sections.clear();
    // Sections start below the table header view, which sits at y 0 with its own height.
    double y = m_tableHeaderView ? m_tableHeaderView->frame().height() : 0;
    if (m_tableHeaderView)
        m_tableHeaderView->setFrame(CGRectMake(0, 0, bounds().width(), m_tableHeaderView->frame().height()));
    for (long section = 0; section < numberOfSections(); ++section) {
        Section layout;
        std::optional<double> headerHeight
            = delegate ? delegate->heightForHeaderInSection(*this, section) : std::nullopt;
        if (!headerHeight) {
            bool hasTitle = dataSource && dataSource->titleForHeaderInSection(*this, section).has_value();
            // Without a delegate height, a header takes m_sectionHeaderHeight only when it has a
            // title or the table is grouped. For example, a plain section with a title and two 44
            // rows puts its header at 0 with height 28, its rows at 28 and 72, and its footer at
            // 116.
            headerHeight = hasTitle || m_style == UITableViewStyle::Grouped ? m_sectionHeaderHeight : 0;
        }
        layout.headerY = y;
        layout.headerHeight = std::max(0.0, *headerHeight);
        y += layout.headerHeight;
        for (long row = 0; row < numberOfRowsInSection(section); ++row) {
            double height = heightOfRow({ section, row });
            layout.rowY.push_back(y);
            layout.rowHeight.push_back(height);
            y += height;
        }
        std::optional<double> footerHeight
            = delegate ? delegate->heightForFooterInSection(*this, section) : std::nullopt;
        if (!footerHeight) {
            // A footer with a title takes a header's room at least.
            bool hasTitle = dataSource && dataSource->titleForFooterInSection(*this, section).has_value();
            // In a plain table a titled footer is therefore 28 high, and in a grouped table 38.
            footerHeight = hasTitle ? std::max(m_sectionFooterHeight, m_sectionHeaderHeight) : m_sectionFooterHeight;
        }
        layout.footerY = y;
        layout.footerHeight = std::max(0.0, *footerHeight);
        y += layout.footerHeight;
        m_sections.push_back(std::move(layout));
    }
    if (m_tableFooterView) {
        m_tableFooterView->setFrame(CGRectMake(0, y, bounds().width(), m_tableFooterView->frame().height()));
        y += m_tableFooterView->frame().height();
    }
    // The content is as wide as the bounds and ends after the table footer view.
    setContentSize({ bounds().width(), y });
}

// The loop has at most five visibility passes, with a layout between each pass that measured
// something.
void UITableView::showRowsInView()
{
    // A measured row moves the rows below it; a few passes settle any table (heights only change
    // once per newly shown cell).
    for (int pass = 0; showRowsInViewOnce() && pass < 4; ++pass)
        computeLayout();
}

bool UITableView::showRowsInViewOnce()
{
    bool remeasured = false;
    auto delegate = this->delegate();
    auto dataSource = this->dataSource();
    // Recorded so that layoutSubviews can tell whether the size or the offset changed since this
    // pass.
    m_laidOutSize = bounds().size;
    m_laidOutOffset = contentOffset();
    double top = contentOffset().y;
    double bottom = top + bounds().height() - contentInset().top;
    // Zero-height items are never shown. An item ending exactly at top or starting exactly at
    // bottom counts as out of view.
    auto inView = [&](double y, double height) { return height > 0 && y < bottom && y + height > top; };

    for (long section = 0; section < long(m_sections.size()); ++section) {
        auto& layout = m_sections[size_t(section)];
        bool headerInView = inView(layout.headerY, layout.headerHeight);
        // A header is built only when it comes into view. One already shown is kept as it is.
        if (headerInView && !m_shownHeaders.count(section)) {
            std::shared_ptr<UIView> header = delegate ? delegate->viewForHeaderInSection(*this, section) : nullptr;
            if (!header && dataSource) {
                if (auto title = dataSource->titleForHeaderInSection(*this, section)) {
                    auto view = std::make_shared<UITableViewHeaderFooterView>();
                    view->textLabel()->setText(*title);
                    header = view;
                }
            }
            if (header) {
                header->setFrame(CGRectMake(0, layout.headerY, bounds().width(), layout.headerHeight));
                addSubview(header);
                m_shownHeaders[section] = header;
                if (delegate)
                    delegate->willDisplayHeaderView(*this, *header, section);
            }
        } else if (!headerInView && m_shownHeaders.count(section)) {
            m_shownHeaders[section]->removeFromSuperview();
            m_shownHeaders.erase(section);
        }
        for (long row = 0; row < long(layout.rowY.size()); ++row) {
            NSIndexPath indexPath { section, row };
            bool rowInView = inView(layout.rowY[size_t(row)], layout.rowHeight[size_t(row)]);
            auto shown = m_shownCells.find(indexPath);
            // Rows that leave the view give their cells back to the reuse pool.
            if (!rowInView) {
                if (shown != m_shownCells.end()) {
                    enqueue(shown->second);
                    m_shownCells.erase(shown);
                }
                continue;
            }
            CGRect frame = CGRectMake(0, layout.rowY[size_t(row)], bounds().width(), layout.rowHeight[size_t(row)]);
            if (shown != m_shownCells.end()) {
                // Layout may have moved the row since it was shown, so the frame is refreshed.
                shown->second->setFrame(frame);
                continue;
            }
            if (!dataSource)
                continue;
            auto cell = dataSource->cellForRowAtIndexPath(*this, indexPath);
            if (!cell)
                continue;
            cell->setFrame(frame);
            addSubview(cell);
            m_shownCells[indexPath] = cell;
            // Restores the selection from m_selectedRow, since the cell may have been reused or
            // the selection made while the row was out of view.
            cell->setSelected(m_selectedRow == indexPath);
            if (delegate)
                delegate->willDisplayCell(*this, *cell, indexPath);
            // Only newly shown cells are measured. A result that differs from the height in use is
            // stored and asks for another layout pass.
            if (isAutomaticHeight(indexPath)) {
                double fitting = cell->contentView()->systemLayoutSizeFittingSize(UILayoutFittingCompressedSize).height;
                if (fitting > 0 && fitting != layout.rowHeight[size_t(row)]) {
                    m_measuredHeights[indexPath] = fitting;
                    remeasured = true;
                }
            }
        }
        showSectionFooter(section, inView(layout.footerY, layout.footerHeight));
    }
    return remeasured;
}

// Works like the header handling, except that a footer already shown gets its frame refreshed and
// title footers wrap over any number of lines.
void UITableView::showSectionFooter(long section, bool inView)
{
    auto shown = m_shownFooters.find(section);
    if (!inView) {
        if (shown != m_shownFooters.end()) {
            shown->second->removeFromSuperview();
            m_shownFooters.erase(shown);
        }
        return;
    }
    auto& layout = m_sections[size_t(section)];
    CGRect frame = CGRectMake(0, layout.footerY, bounds().width(), layout.footerHeight);
    if (shown != m_shownFooters.end()) {
        shown->second->setFrame(frame);
        return;
    }
    auto delegate = this->delegate();
    auto dataSource = this->dataSource();
    std::shared_ptr<UIView> footer = delegate ? delegate->viewForFooterInSection(*this, section) : nullptr;
    if (!footer && dataSource) {
        if (auto title = dataSource->titleForFooterInSection(*this, section)) {
            auto view = std::make_shared<UITableViewHeaderFooterView>();
            view->textLabel()->setText(*title);
            view->textLabel()->setNumberOfLines(0);
            footer = view;
        }
    }
    if (!footer)
        return;
    footer->setFrame(frame);
    addSubview(footer);
    m_shownFooters[section] = footer;
    if (delegate)
        delegate->willDisplayFooterView(*this, *footer, section);
}

// A non-negative fixed row height rules out automatic heights. Otherwise a row is automatic unless
// the delegate gives a height of zero or more.
bool UITableView::isAutomaticHeight(const NSIndexPath& indexPath)
{
    if (m_rowHeight >= 0)
        return false;
    auto delegate = this->delegate();
    auto height = delegate ? delegate->heightForRowAtIndexPath(*this, indexPath) : std::nullopt;
    return !height || *height < 0;
}

void UITableView::layoutSubviews()
{
    // The first layout loads the data.
    if (!m_loaded) {
        reloadData();
        return;
    }
    if (bounds().size != m_laidOutSize) {
        computeLayout();
        showRowsInView();
    } else if (contentOffset() != m_laidOutOffset) {
        showRowsInView();
    }
}

// Only rows currently shown have a cell here.
std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPath& indexPath) const
{
    auto it = m_shownCells.find(indexPath);
    return it == m_shownCells.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() const
{
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    for (auto& [indexPath, cell] : m_shownCells)
        cells.push_back(cell);
    return cells;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() const
{
    std::vector<NSIndexPath> paths;
    for (auto& [indexPath, cell] : m_shownCells)
        paths.push_back(indexPath);
    return paths;
}

std::shared_ptr<UIView> UITableView::headerViewForSection(long section) const
{
    auto it = m_shownHeaders.find(section);
    return it == m_shownHeaders.end() ? nullptr : it->second;
}

std::shared_ptr<UIView> UITableView::footerViewForSection(long section) const
{
    auto it = m_shownFooters.find(section);
    return it == m_shownFooters.end() ? nullptr : it->second;
}

// A row that is not shown is only recorded. Its cell picks up the selection when it is shown.
// nullopt clears the selection.
void UITableView::selectRowAtIndexPath(std::optional<NSIndexPath> indexPath, bool, UITableViewScrollPosition)
{
    if (m_selectedRow) {
        if (auto cell = cellForRowAtIndexPath(*m_selectedRow))
            cell->setSelected(false);
    }
    m_selectedRow = indexPath;
    if (indexPath) {
        if (auto cell = cellForRowAtIndexPath(*indexPath))
            cell->setSelected(true);
    }
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position, bool)
{
    // Loads first so that m_sections exists. Rows outside it return unchanged.
    if (!m_loaded)
        reloadData();
    if (indexPath.section < 0 || indexPath.section >= long(m_sections.size()) || indexPath.row < 0
        || indexPath.row >= long(m_sections[size_t(indexPath.section)].rowY.size()))
        return;
    // Rows measured on coming into view move the target; scroll again until it stays (each pass
    // measures only rows not measured before).
    for (int pass = 0; pass < 4; ++pass) {
        // Reads from m_sections each time because showRowsInView may rebuild it. The loop stops
        // once the row's place stays the same.
        auto place = [&] {
            auto& section = m_sections[size_t(indexPath.section)];
            return std::pair { section.rowY[size_t(indexPath.row)], section.rowHeight[size_t(indexPath.row)] };
        };
        auto before = place();
        auto& layout = m_sections[size_t(indexPath.section)];
        double rowTop = layout.rowY[size_t(indexPath.row)];
        double rowBottom = rowTop + layout.rowHeight[size_t(indexPath.row)];
        // The same visible height as the rows in view are measured against.
        double visible = std::max(0.0, bounds().height() - contentInset().top);
        double offset = contentOffset().y;
        switch (position) {
        case UITableViewScrollPosition::Top:
            offset = rowTop;
            break;
        case UITableViewScrollPosition::Middle:
            // With a row at 400 to 444 and a visible height of 536, the offset is (844 - 536) / 2
            // = 154.
            offset = (rowTop + rowBottom - visible) / 2;
            break;
        case UITableViewScrollPosition::Bottom:
            offset = rowBottom - visible;
            break;
        case UITableViewScrollPosition::None:
            // None moves only when the row is partly hidden, and then by the least distance.
            if (rowTop < offset)
                offset = rowTop;
            else if (rowBottom > offset + visible)
                offset = rowBottom - visible;
            break;
        }
        // The minimum is taken before the maximum, so content shorter than the visible height
        // gives an offset of 0.
        offset = std::max(0.0, std::min(offset, contentSize().height - visible));
        setContentOffset({ contentOffset().x, offset });
        showRowsInView();
        if (place() == before)
            break;
    }
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& indexPath, bool)
{
    // The shown cell is cleared even when it is not the selected row. The selection itself is
    // cleared only when it matches.
    if (auto cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(false);
    if (m_selectedRow == indexPath)
        m_selectedRow.reset();
}

bool UITableView::tapRowAtIndexPath(const NSIndexPath& indexPath)
{
    if (!m_allowsSelection || indexPath.section < 0 || indexPath.row < 0
        || indexPath.row >= numberOfRowsInSection(indexPath.section))
        return false;
    // Keeps the table alive while the delegate runs, in case it releases the table.
    auto keepAlive = weak_from_this().lock();
    selectRowAtIndexPath(indexPath, false, UITableViewScrollPosition::None);
    if (auto delegate = this->delegate())
        delegate->didSelectRowAtIndexPath(*this, indexPath);
    return true;
}
