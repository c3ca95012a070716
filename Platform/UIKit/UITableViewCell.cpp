/*
 * Builds a table row and a section header or footer as small view trees. Each owns a content view
 * added as its own subview, and its labels and image view sit inside that content view. Layout
 * stretches the content view, and the header's label, to the view's bounds.
 */
#include "UITableViewCell.h"

UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, 44))
    , m_style(style)
    , m_reuseIdentifier(std::move(reuseIdentifier))
    , m_contentView(std::make_shared<UIView>(CGRectMake(0, 0, 320, 44)))
    , m_textLabel(std::make_shared<UILabel>())
    , m_imageView(std::make_shared<UIImageView>())
{
    addSubview(m_contentView);
    m_contentView->addSubview(m_imageView);
    m_contentView->addSubview(m_textLabel);
    // Only non-default styles get a detail label, so it stays null in the default style. Value1
    // and Subtitle give it a grey text colour; Value2 keeps the label's own colour.
    if (style != UITableViewCellStyle::Default) {
        m_detailTextLabel = std::make_shared<UILabel>();
        if (style == UITableViewCellStyle::Value1 || style == UITableViewCellStyle::Subtitle)
            m_detailTextLabel->setTextColor(UIColor(142 / 255.0, 142 / 255.0, 147 / 255.0, 1));
        m_contentView->addSubview(m_detailTextLabel);
    }
}

void UITableViewCell::setSelected(bool selected, bool) { m_selected = selected; }

// Reuse clears only the selection; text, image, accessory and selection style carry over to the
// next row unless the caller resets them.
void UITableViewCell::prepareForReuse() { m_selected = false; }

void UITableViewCell::layoutSubviews() { m_contentView->setFrame(bounds()); }

UITableViewHeaderFooterView::UITableViewHeaderFooterView(std::string reuseIdentifier)
    : m_reuseIdentifier(std::move(reuseIdentifier))
    , m_contentView(std::make_shared<UIView>())
    , m_textLabel(std::make_shared<UILabel>())
{
    addSubview(m_contentView);
    m_contentView->addSubview(m_textLabel);
}

void UITableViewHeaderFooterView::layoutSubviews()
{
    m_contentView->setFrame(bounds());
    m_textLabel->setFrame(bounds());
}
