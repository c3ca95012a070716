#pragma once

// A table cell with a title at the top left and a value at the top right (raw-data and
// external-batteries pages).

#include <UIKit/UITableViewCell.h>

class Statistics2Cell : public UITableViewCell {
public:
    Statistics2Cell(UITableViewCellStyle, std::string reuseIdentifier);

    const std::shared_ptr<UILabel>& topLeftLabel() const { return m_topLeftLabel; }
    const std::shared_ptr<UILabel>& topRightLabel() const { return m_topRightLabel; }
    bool didSetupConstraints() const { return m_didSetupConstraints; }
    void setDidSetupConstraints(bool done) { m_didSetupConstraints = done; }

    // Makes the layout constraints on the first call only.
    void updateConstraints() override;
    // Applies the Dynamic Type fonts again; pages call it when they configure the cell.
    void updateFontSizes();

private:
    std::shared_ptr<UILabel> m_topLeftLabel;
    std::shared_ptr<UILabel> m_topRightLabel;
    bool m_didSetupConstraints { false };
};
