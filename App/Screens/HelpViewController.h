#pragma once

// The help screen: the maker's FAQ web page in a web view, with a toolbar for back, forward, reload
// and share, and the page's loading progress as a bar along the navigation bar. The side menu puts it,
// in a navigation controller of its own, in the centre of the side drawer (for its Help row and for
// the FAQ answer before feedback). Every appearance loads the FAQ page again. It is no page: it stores
// no "lastView" and offers no full-screen advertisement.

#include "PageHost.h"

#include <UIKit/UIBarButtonItem.h>
#include <UIKit/UIViewController.h>
#include <WebKit/WKWebView.h>

class HelpViewController : public UIViewController {
public:
    explicit HelpViewController(std::shared_ptr<PageHost> host = PageHost::detached())
        : m_host(std::move(host))
    {
    }
    ~HelpViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void setUpNavigationBar();
    void setUpToolBar();
    void webGoBack();
    void webGoForward();
    void webReload();
    void initViews();
    void observeValueForKeyPath(const std::string& keyPath, const platform::Value& newValue);
    void openHelp();
    void openActions();

    const std::shared_ptr<WKWebView>& wkWebView() const { return m_wkWebView; }
    const std::shared_ptr<UIBarButtonItem>& backBarButtonItem() const { return m_backBarButtonItem; }
    const std::shared_ptr<UIBarButtonItem>& forwardBarButtonItem() const { return m_forwardBarButtonItem; }
    const std::shared_ptr<UIBarButtonItem>& refreshBarButtonItem() const { return m_refreshBarButtonItem; }
    const std::shared_ptr<NSLayoutConstraint>& webViewTopConstraint() const { return m_webViewTopConstraint; }
    const std::shared_ptr<NSLayoutConstraint>& webViewBottomConstraint() const { return m_webViewBottomConstraint; }

    // The FAQ page: https, the app bundle's "FAQHost" (the maker's web site), "/tamsio/faq.html".
    static std::string faqAddress();

private:
    std::shared_ptr<PageHost> m_host;
    std::shared_ptr<WKWebView> m_wkWebView;
    std::shared_ptr<UIBarButtonItem> m_backBarButtonItem;
    std::shared_ptr<UIBarButtonItem> m_forwardBarButtonItem;
    std::shared_ptr<UIBarButtonItem> m_refreshBarButtonItem;
    std::shared_ptr<NSLayoutConstraint> m_webViewTopConstraint;
    std::shared_ptr<NSLayoutConstraint> m_webViewBottomConstraint;
};
