#pragma once

// The view at the right of a page's navigation bar: the seconds left until the next automatic
// battery reading, or a spinner while that reading is due. Both start invisible; hideText cross-fades
// between them.

#include <UIKit/UIActivityIndicatorView.h>
#include <UIKit/UILabel.h>

class CountdownView : public UIView {
public:
    CountdownView();

    const std::shared_ptr<UIActivityIndicatorView>& countdownIndicator() const { return m_countdownIndicator; }
    void setCountdownIndicator(std::shared_ptr<UIActivityIndicatorView> indicator)
    {
        m_countdownIndicator = std::move(indicator);
    }
    const std::shared_ptr<UILabel>& countdownLabel() const { return m_countdownLabel; }
    void setCountdownLabel(std::shared_ptr<UILabel> label) { m_countdownLabel = std::move(label); }

    void initCountdownIndicator();
    void initCountdownLabel();
    // true: the spinner fades in and the number out; false: the reverse.
    void hideText(bool hide);

    static constexpr double kFadeDuration = 0.75;

private:
    // The four edges at least 0 points inside this view, and centred in it.
    void pinInside(UIView&);

    std::shared_ptr<UIActivityIndicatorView> m_countdownIndicator;
    std::shared_ptr<UILabel> m_countdownLabel;
};
