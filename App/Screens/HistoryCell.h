#pragma once

// The history page's cell for one day: the day's title upper-cased on a grey band across the whole
// cell, and under it the row captions on the left and the figures on the right, one line each for the
// capacity and (when there is one) the cycle count.

#include <UIKit/UITableViewCell.h>

class HistoryCell : public UITableViewCell {
public:
    HistoryCell(UITableViewCellStyle, std::string reuseIdentifier);

    const std::shared_ptr<UILabel>& headerLabel() const { return m_headerLabel; }
    const std::shared_ptr<UILabel>& leftLabel() const { return m_leftLabel; }
    const std::shared_ptr<UILabel>& rightLabel() const { return m_rightLabel; }
    const std::shared_ptr<UIView>& headerBackgroundView() const { return m_headerBackgroundView; }
    bool didSetupConstraints() const { return m_didSetupConstraints; }
    void setDidSetupConstraints(bool done) { m_didSetupConstraints = done; }

    // Makes the layout constraints on the first call only.
    void updateConstraints() override;
    // Applies the Dynamic Type fonts again; the page calls it when it configures the cell.
    void updateFontSizes();

private:
    std::shared_ptr<UILabel> m_headerLabel;
    std::shared_ptr<UILabel> m_leftLabel;
    std::shared_ptr<UILabel> m_rightLabel;
    std::shared_ptr<UIView> m_headerBackgroundView;
    bool m_didSetupConstraints { false };
};
