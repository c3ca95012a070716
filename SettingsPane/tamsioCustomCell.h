#pragma once

// The header of the tweak's page: the product's name in large type over the maker's copyright line.
// On an iPad the two labels follow the device's orientation for the cell's lifetime.

#include <Preferences/PSSpecifier.h>
#include <Preferences/PreferencesTableCustomView.h>
#include <UIKit/UILabel.h>

#include <cstdint>
#include <memory>

constexpr const char* kPaneCopyrightLine = "© 2026 Kelvanoria. All rights reserved.";

class tamsioCustomCell : public UITableViewCell, public PreferencesTableCustomView {
public:
    explicit tamsioCustomCell(PSSpecifier&);
    ~tamsioCustomCell() override;
    tamsioCustomCell(const tamsioCustomCell&) = delete;
    tamsioCustomCell& operator=(const tamsioCustomCell&) = delete;

    double preferredHeightForWidth(double width) override;
    void orientationChanged();

    const std::shared_ptr<UILabel>& label() const { return m_label; }
    const std::shared_ptr<UILabel>& underLabel() const { return m_underLabel; }

private:
    void layOutLabels(bool portrait);

    std::shared_ptr<UILabel> m_label;
    std::shared_ptr<UILabel> m_underLabel;
    uint64_t m_orientationObserver { 0 };
};
