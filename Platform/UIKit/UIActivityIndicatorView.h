#pragma once

// A spinner. Starting it shows it: a stopped spinner hides itself, as a phone's does by default.

#include "UIView.h"

enum class UIActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

class UIActivityIndicatorView : public UIView {
public:
    // The style picks the spinner's size and colour on a phone; the terminal draws every spinner alike.
    explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle = UIActivityIndicatorViewStyle::White) { }

    std::optional<UIColor> color() const { return m_color; }

    void startAnimating()
    {
        m_animating = true;
        if (m_hidesWhenStopped)
            setHidden(false);
    }
    bool isAnimating() const { return m_animating; }

    std::string snapshotText() const override { return m_animating ? "(spinner)" : std::string(); }

private:
    std::optional<UIColor> m_color;
    bool m_hidesWhenStopped { true };
    bool m_animating { false };
};
