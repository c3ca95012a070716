#pragma once

// A progress HUD (an outside kit): a progress view (a ring) with a status line, shown over a view
// while work runs. It is made around its progress view, added to the view it covers, then shown; its
// progress moves from 0 to 1 (determinate) or it spins (indeterminate). Hiding takes it off the view.
// In a snapshot it shows as "(HUD 40% Sending...)" while it is shown.
//
//     auto hud = std::make_shared<ProgressHUD>(std::make_shared<ProgressViewRing>());
//     hud->setProgressViewSize({ 100, 100 });
//     hud->setAnimationPoint(screenCentre);
//     hud->setStatus("Sending...");
//     root->view()->addSubview(hud);
//     hud->show(true);
//     hud->setProgress(0.5, true);
//     hud->hide(true);

#include <UIKit/UIView.h>

#include <memory>
#include <string>

// A progress view the HUD can carry.
class ProgressView : public UIView {
public:
    double progress() const { return m_progress; }
    virtual void setProgress(double progress, bool animated);
    bool isIndeterminate() const { return m_indeterminate; }
    void setIndeterminate(bool indeterminate) { m_indeterminate = indeterminate; }

private:
    double m_progress { 0 };
    bool m_indeterminate { false };
    bool m_lastChangeAnimated { false };
};

// The ring the progress fills.
class ProgressViewRing : public ProgressView { };

class ProgressHUD : public UIView {
public:
    explicit ProgressHUD(std::shared_ptr<ProgressView>);

    const std::shared_ptr<ProgressView>& progressView() const { return m_progressView; }
    void setProgressViewSize(CGSize);
    // Where the HUD grows from and shrinks to when it shows and hides, in its superview's coordinates.
    void setAnimationPoint(CGPoint point) { m_animationPoint = point; }
    bool isIndeterminate() const { return m_progressView->isIndeterminate(); }
    void setIndeterminate(bool indeterminate) { m_progressView->setIndeterminate(indeterminate); }
    const std::string& status() const { return m_status; }
    void setStatus(std::string status) { m_status = std::move(status); }
    double progress() const { return m_progressView->progress(); }
    // Clamped to 0...1.
    void setProgress(double progress, bool animated) { m_progressView->setProgress(progress, animated); }

    bool isVisible() const { return m_visible; }
    // Shows the HUD over the view it was added to.
    void show(bool animated);
    // Hides the HUD and takes it off its view.
    void hide(bool animated);

    std::string snapshotText() const override;

private:
    std::shared_ptr<ProgressView> m_progressView;
    CGPoint m_animationPoint;
    std::string m_status;
    bool m_visible { false };
};
