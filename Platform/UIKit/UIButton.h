#pragma once

// A button with a title and images per control state; touch-up-inside sends its actions.

#include "UIControl.h"
#include "UIImage.h"
#include "UILabel.h"

#include <map>

enum class UIButtonType { Custom = 0, System = 1, DetailDisclosure = 2, InfoLight = 3, InfoDark = 4, ContactAdd = 5 };

class UIButton : public UIControl {
public:
    explicit UIButton(UIButtonType type = UIButtonType::Custom);
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type) { return std::make_shared<UIButton>(type); }

    // The title, image or title colour of a state, falling back to the normal state's.
    void setTitle(std::string title, unsigned state);
    std::shared_ptr<UIImage> imageForState(unsigned state) const;
    void setImage(std::shared_ptr<UIImage> image, unsigned state);
    void setBackgroundImage(std::shared_ptr<UIImage> image, unsigned state);
    std::optional<UIColor> titleColorForState(unsigned state) const;
    std::string currentTitle() const { return titleForState(UIControlStateNormal); }
    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }

    // The user taps the button.
    void tap() { sendActionsForControlEvents(UIControlEventTouchUpInside | UIControlEventPrimaryActionTriggered); }

private:
    std::string titleForState(unsigned state) const;

    std::map<unsigned, std::string> m_titles;
    std::map<unsigned, std::shared_ptr<UIImage>> m_images;
    std::map<unsigned, std::shared_ptr<UIImage>> m_backgroundImages;
    std::map<unsigned, std::optional<UIColor>> m_titleColors;
    std::shared_ptr<UILabel> m_titleLabel;
};
