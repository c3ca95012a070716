#pragma once

// The About screen: the app's icon, its name and version, and below them one long, read-only text
// with the credits and the legal texts. The side menu puts it, in a navigation controller of its own,
// in the centre of the side drawer. It is no page: it stores no "lastView" and offers no full-screen
// advertisement.

#include "PageHost.h"

#include <Foundation/NSNotificationCenter.h>
#include <UIKit/UIImageView.h>
#include <UIKit/UILabel.h>
#include <UIKit/UITextView.h>
#include <UIKit/UIViewController.h>

class InfoViewController : public UIViewController {
public:
    explicit InfoViewController(std::shared_ptr<PageHost> host = PageHost::detached())
        : m_host(std::move(host))
    {
    }
    ~InfoViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void setUpNavigationBar();
    void didReceiveMemoryWarning() override;
    void viewWillLayoutSubviews() override;
    void didChangePreferredContentSize(const NSNotification&);
    void viewDidLayoutSubviews() override;
    void createHeader();
    void createTextLabel();
    void createTextView();

    const std::shared_ptr<UITextView>& textView() const { return m_textView; }
    const std::shared_ptr<UIImageView>& appImageView() const { return m_appImageView; }
    const std::shared_ptr<UILabel>& appTextLabel() const { return m_appTextLabel; }
    const std::shared_ptr<NSLayoutConstraint>& widthConstraint() const { return m_widthConstraint; }
    const std::shared_ptr<NSLayoutConstraint>& textViewBottomConstraint() const { return m_textViewBottomConstraint; }

    // The two-line header: the bundle name in the headline font, the version in the subheadline font.
    static NSAttributedString headerText();

private:
    std::shared_ptr<PageHost> m_host;
    std::shared_ptr<UITextView> m_textView;
    std::shared_ptr<UIImageView> m_appImageView;
    std::shared_ptr<UILabel> m_appTextLabel;
    std::shared_ptr<NSLayoutConstraint> m_widthConstraint;
    std::shared_ptr<NSLayoutConstraint> m_textViewBottomConstraint;
    bool m_layoutConstraintsMade { false };
};
