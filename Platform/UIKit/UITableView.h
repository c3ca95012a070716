#pragma once

// A table of sections and rows fed by a data source and a delegate (both weak). The table asks for
// the cells of the rows it shows, computed by a simple top-to-bottom layout of its headers and rows
// against its bounds. reloadData puts every shown cell back into the reuse pool first, so that
// dequeueReusableCellWithIdentifier hands out the cells that showed before, as on the platform; the
// pool gives them out in the order they went in, so after a reload each row gets back the cell it
// showed (the rows that compare a cell's old and new value rely on that).
//
// With the automatic row height a row is as high as its cell's content view fits (measured when the
// cell is shown; the estimate stands in until then).
//
// The data source and delegate methods that share the selector's first part "tableView:" are named
// after their second part here (cellForRowAtIndexPath, numberOfRowsInSection, ...).

#include "NSIndexPath.h"
#include "UIScrollView.h"
#include "UITableViewCell.h"

#include <deque>
#include <map>
#include <optional>
#include <vector>

class UITableView;

enum class UITableViewStyle { Plain = 0, Grouped = 1 };
enum class UITableViewCellSeparatorStyle { None = 0, SingleLine = 1 };
enum class UITableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };

constexpr double UITableViewAutomaticDimension = -1;

class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual long numberOfSectionsInTableView(UITableView&) { return 1; }
    virtual long numberOfRowsInSection(UITableView&, long section) = 0;
    virtual std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath&) = 0;
    virtual std::optional<std::string> titleForHeaderInSection(UITableView&, long) { return std::nullopt; }
    virtual std::optional<std::string> titleForFooterInSection(UITableView&, long) { return std::nullopt; }
};

class UITableViewDelegate {
public:
    virtual ~UITableViewDelegate() = default;
    // nullopt: the method is not implemented and the table's own heights apply.
    virtual std::optional<double> heightForRowAtIndexPath(UITableView&, const NSIndexPath&) { return std::nullopt; }
    virtual std::optional<double> heightForHeaderInSection(UITableView&, long) { return std::nullopt; }
    virtual std::optional<double> heightForFooterInSection(UITableView&, long) { return std::nullopt; }
    virtual std::shared_ptr<UIView> viewForHeaderInSection(UITableView&, long) { return nullptr; }
    virtual std::shared_ptr<UIView> viewForFooterInSection(UITableView&, long) { return nullptr; }
    virtual void willDisplayCell(UITableView&, UITableViewCell&, const NSIndexPath&) { }
    virtual void willDisplayHeaderView(UITableView&, UIView&, long) { }
    virtual void willDisplayFooterView(UITableView&, UIView&, long) { }
    virtual void didSelectRowAtIndexPath(UITableView&, const NSIndexPath&) { }
};

class UITableView : public UIScrollView {
public:
    explicit UITableView(CGRect frame = CGRectZero, UITableViewStyle style = UITableViewStyle::Plain);

    UITableViewStyle style() const { return m_style; }

    std::shared_ptr<UITableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<UITableViewDataSource>& dataSource) { m_dataSource = dataSource; }
    std::shared_ptr<UITableViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UITableViewDelegate>& delegate) { m_delegate = delegate; }

    void setRowHeight(double height) { m_rowHeight = height; }
    double estimatedRowHeight() const { return m_estimatedRowHeight; }
    void setEstimatedRowHeight(double height) { m_estimatedRowHeight = height; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style) { m_separatorStyle = style; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }

    const std::shared_ptr<UIView>& tableHeaderView() const { return m_tableHeaderView; }
    void setTableHeaderView(std::shared_ptr<UIView>);
    const std::shared_ptr<UIView>& tableFooterView() const { return m_tableFooterView; }
    void setTableFooterView(std::shared_ptr<UIView>);

    // Recycles every shown cell and header, asks the data source again and shows the rows in view;
    // an offset below the end of content that shrank moves back up to it.
    void reloadData();
    // A cell of the pool with that identifier, or null when there is none.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

    long numberOfSections() const { return long(m_rowCounts.size()); }
    long numberOfRowsInSection(long section) const;
    // The cell shown for a row; null when the row is not in view.
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(const NSIndexPath&) const;
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells() const;
    std::vector<NSIndexPath> indexPathsForVisibleRows() const;
    // The header view shown for a section; null when it has none or it is not in view.
    std::shared_ptr<UIView> headerViewForSection(long section) const;
    // The footer view shown for a section (the delegate's view, else one made for the data source's
    // footer title); null when it has none or it is not in view.
    std::shared_ptr<UIView> footerViewForSection(long section) const;

    void selectRowAtIndexPath(std::optional<NSIndexPath>, bool animated, UITableViewScrollPosition);
    // Scrolls so that the row is in view (None: by the least distance) and shows the rows that come
    // into view; the offset stays within the content. Rows that do not exist change nothing.
    void scrollToRowAtIndexPath(const NSIndexPath&, UITableViewScrollPosition, bool animated);
    void deselectRowAtIndexPath(const NSIndexPath&, bool animated);
    std::optional<NSIndexPath> indexPathForSelectedRow() const { return m_selectedRow; }

    // The user taps a row: it is selected and the delegate hears of it. False when the row does not
    // exist or rows cannot be selected.
    bool tapRowAtIndexPath(const NSIndexPath&);

    void layoutSubviews() override;

private:
    struct Section {
        double headerY { 0 };
        double headerHeight { 0 };
        std::vector<double> rowY;
        std::vector<double> rowHeight;
        double footerY { 0 };
        double footerHeight { 0 };
    };

    void computeLayout();
    // Moves an offset that lies past the end of the content up to it; true when it moved.
    bool clampContentOffset();
    // Shows the rows in view; with automatic heights, measures the cells it shows and lays the rows
    // out again when a measured height differs from the one used.
    void showRowsInView();
    bool showRowsInViewOnce();
    void showSectionFooter(long section, bool inView);
    double heightOfRow(const NSIndexPath&);
    bool isAutomaticHeight(const NSIndexPath&);
    void enqueue(const std::shared_ptr<UITableViewCell>&);

    UITableViewStyle m_style;
    std::weak_ptr<UITableViewDataSource> m_dataSource;
    std::weak_ptr<UITableViewDelegate> m_delegate;
    double m_rowHeight { 44 };
    double m_estimatedRowHeight { 0 };
    double m_sectionHeaderHeight;
    double m_sectionFooterHeight;
    UITableViewCellSeparatorStyle m_separatorStyle { UITableViewCellSeparatorStyle::SingleLine };
    bool m_allowsSelection { true };
    std::shared_ptr<UIView> m_tableHeaderView;
    std::shared_ptr<UIView> m_tableFooterView;

    bool m_loaded { false };
    CGSize m_laidOutSize;
    CGPoint m_laidOutOffset;
    std::vector<long> m_rowCounts;
    std::vector<Section> m_sections;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> m_shownCells;
    std::map<long, std::shared_ptr<UIView>> m_shownHeaders;
    std::map<long, std::shared_ptr<UIView>> m_shownFooters;
    std::map<std::string, std::deque<std::shared_ptr<UITableViewCell>>> m_reusePool;
    std::map<NSIndexPath, double> m_measuredHeights;
    std::optional<NSIndexPath> m_selectedRow;
};
