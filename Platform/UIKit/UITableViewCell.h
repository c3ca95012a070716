#pragma once

// A table row: a content view with a title, a detail text (value-1, value-2 and subtitle styles) and
// an image view, a reuse identifier and a selection state.

#include "UIImageView.h"
#include "UILabel.h"
#include "UIView.h"

enum class UITableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class UITableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };
enum class UITableViewCellAccessoryType {
    None = 0,
    DisclosureIndicator = 1,
    DetailDisclosureButton = 2,
    Checkmark = 3
};

class UITableViewCell : public UIView {
public:
    UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);

    UITableViewCellStyle style() const { return m_style; }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    const std::shared_ptr<UIView>& contentView() const { return m_contentView; }
    const std::shared_ptr<UILabel>& textLabel() const { return m_textLabel; }
    // Null in the default style, which has no detail text.
    const std::shared_ptr<UILabel>& detailTextLabel() const { return m_detailTextLabel; }
    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }

    UITableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(UITableViewCellSelectionStyle style) { m_selectionStyle = style; }
    UITableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(UITableViewCellAccessoryType type) { m_accessoryType = type; }
    const std::shared_ptr<UIView>& accessoryView() const { return m_accessoryView; }
    void setAccessoryView(std::shared_ptr<UIView> view) { m_accessoryView = std::move(view); }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected, bool animated = false);

    // Called when the table takes the cell from its reuse pool; the platform's resets selection.
    virtual void prepareForReuse();
    void layoutSubviews() override;

private:
    UITableViewCellStyle m_style;
    std::string m_reuseIdentifier;
    std::shared_ptr<UIView> m_contentView;
    std::shared_ptr<UILabel> m_textLabel;
    std::shared_ptr<UILabel> m_detailTextLabel;
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UIView> m_accessoryView;
    UITableViewCellSelectionStyle m_selectionStyle { UITableViewCellSelectionStyle::Default };
    UITableViewCellAccessoryType m_accessoryType { UITableViewCellAccessoryType::None };
    bool m_selected { false };
};

// The view of a section header or footer that the table makes for a section title.
class UITableViewHeaderFooterView : public UIView {
public:
    explicit UITableViewHeaderFooterView(std::string reuseIdentifier = {});

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    const std::shared_ptr<UIView>& contentView() const { return m_contentView; }
    const std::shared_ptr<UILabel>& textLabel() const { return m_textLabel; }
    void layoutSubviews() override;

private:
    std::string m_reuseIdentifier;
    std::shared_ptr<UIView> m_contentView;
    std::shared_ptr<UILabel> m_textLabel;
};
