/*
 * Keeps a button's titles, images, background images and title colours per control state. A lookup
 * falls back to the normal state's value.
 */
#include "UIButton.h"

namespace {

// Tries the exact state, then UIControlStateNormal, then an empty value: an empty string, a null
// image or no colour. Example: a title set only for normal, asked for highlighted, gives the
// normal title.
template <typename Map> typename Map::mapped_type lookUp(const Map& map, unsigned state)
{
    auto it = map.find(state);
    if (it == map.end())
        it = map.find(UIControlStateNormal);
    return it == map.end() ? typename Map::mapped_type {} : it->second;
}

}

UIButton::UIButton(UIButtonType)
    : m_titleLabel(std::make_shared<UILabel>())
{
}

std::string UIButton::titleForState(unsigned state) const { return lookUp(m_titles, state); }

void UIButton::setTitle(std::string title, unsigned state)
{
    m_titles[state] = std::move(title);
    // The title label is reset from currentTitle after each change, whichever state was set.
    m_titleLabel->setText(currentTitle());
}

std::shared_ptr<UIImage> UIButton::imageForState(unsigned state) const { return lookUp(m_images, state); }

void UIButton::setImage(std::shared_ptr<UIImage> image, unsigned state) { m_images[state] = std::move(image); }

void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, unsigned state)
{
    m_backgroundImages[state] = std::move(image);
}

std::optional<UIColor> UIButton::titleColorForState(unsigned state) const { return lookUp(m_titleColors, state); }
