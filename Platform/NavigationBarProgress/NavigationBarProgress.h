#pragma once

// A thin progress bar along the bottom of a navigation controller's bar (an outside kit). Each
// navigation controller has one, made on first use:
//
//     auto progress = NavigationBarProgress::of(*navigationController);
//     progress->setIndeterminate(false);
//     progress->setProgress(0, false);
//     progress->show();
//     ...
//     progress->finish(); // completes and hides

#include <UIKit/UIView.h>

class UINavigationController;

class NavigationBarProgress : public UIView {
public:
    static std::shared_ptr<NavigationBarProgress> of(UINavigationController&);

    NavigationBarProgress();

    bool isIndeterminate() const { return m_indeterminate; }
    void setIndeterminate(bool indeterminate) { m_indeterminate = indeterminate; }
    float progress() const { return m_progress; }
    void setProgress(float progress, bool animated);
    void show() { setHidden(false); }
    void hide() { setHidden(true); }
    bool isShown() const { return !isHidden(); }
    // Fills the bar and hides it.
    void finish();

    std::string snapshotText() const override;

private:
    bool m_indeterminate { true };
    float m_progress { 0 };
};
