#pragma once

// A table cell with a title at the top left, a value at the top right and a coloured striped bar
// under them (raw-data and external-batteries pages). A new cell shows a half-full red bar until a
// page sets its progress.

#include <StripedProgressBar/StripedProgressBar.h>
#include <UIKit/UITableViewCell.h>

class Statistics1Cell : public UITableViewCell {
public:
    Statistics1Cell(UITableViewCellStyle, std::string reuseIdentifier);

    const std::shared_ptr<UILabel>& topLeftLabel() const { return m_topLeftLabel; }
    const std::shared_ptr<UILabel>& topRightLabel() const { return m_topRightLabel; }
    const std::shared_ptr<StripedProgressBar>& progressView() const { return m_progressView; }
    bool didSetupConstraints() const { return m_didSetupConstraints; }
    void setDidSetupConstraints(bool done) { m_didSetupConstraints = done; }

    // Makes the layout constraints on the first call only.
    void updateConstraints() override;
    // Applies the Dynamic Type fonts again; pages call it when they configure the cell.
    void updateFontSizes();

private:
    std::shared_ptr<UILabel> m_topLeftLabel;
    std::shared_ptr<UILabel> m_topRightLabel;
    std::shared_ptr<StripedProgressBar> m_progressView;
    bool m_didSetupConstraints { false };
};
