#pragma once

// The platform's web view, headless: it loads an address over the device's network (the platform's
// ordinary trust: the system store and the device's extra certificate, no pinning), reads the page's
// HTML into text with numbered links (WebPageText.h), and keeps a back-forward list. Its
// "estimatedProgress", "canGoBack" and "canGoForward" are observable (key-value observation, on the
// main thread): a load reports 0.1 when it starts, 0.5 when the answer is in and 1.0 when it ends,
// committed or failed. Pages come over HTTPS only, and an answer is read up to `maximumPageBytes`:
// the rest of a bigger one is not read, and the page shows what came with a note that it was cut. A
// load that fails (no network, an untrusted certificate, no such host) leaves the page that was
// shown, empty before the first, as the platform's does; a newer load overrides an older one still on
// its way. A snapshot shows the page's text scrolled as the web view's scroll view is;
// `followLink(n)` is a person tapping the n-th link.

#include <Foundation/KeyValueObserving.h>
#include <UIKit/UIScrollView.h>
#include <UIKit/UIView.h>
#include <WebKit/WebPageText.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSURLRequest {
public:
    explicit NSURLRequest(std::string url)
        : m_url(std::move(url))
    {
    }
    const std::string& URL() const { return m_url; }

private:
    std::string m_url;
};

class WKWebViewConfiguration { };

class WKWebView : public UIView, public platform::KeyValueObservable {
public:
    static constexpr size_t maximumPageBytes = 8 * 1024 * 1024;

    WKWebView(CGRect frame, WKWebViewConfiguration configuration);

    void loadRequest(const NSURLRequest&);
    // Loads the current page again; nothing before a page has been committed.
    void reload();
    void goBack();
    void goForward();

    bool canGoBack() const { return m_currentIndex > 0; }
    bool canGoForward() const { return m_currentIndex >= 0 && size_t(m_currentIndex) + 1 < m_backForwardList.size(); }
    double estimatedProgress() const { return m_estimatedProgress; }
    bool isLoading() const { return m_loading; }
    // The address of the page committed last; nullopt before the first.
    std::optional<std::string> URL() const;
    // The page's title; empty without one.
    const std::string& title() const { return m_page.title; }
    const platform::WebPageText& page() const { return m_page; }
    // The page shown is the first `maximumPageBytes` of a bigger answer.
    bool pageWasCut() const { return m_pageWasCut; }
    const std::vector<std::string>& backForwardList() const { return m_backForwardList; }

    const std::shared_ptr<UIScrollView>& scrollView() const { return m_scrollView; }

    // A person taps link `number` (counting from 1) of the page: false when the page has no such link
    // or the web view cannot open its address (only https).
    bool followLink(size_t number);

    void layoutSubviews() override;
    std::vector<std::string> snapshotLines(size_t lineWidth) const override;

private:
    enum class Navigation { New, Back, Forward, Reload };

    void load(std::string address, Navigation, long targetIndex);
    void finishLoad(unsigned long loadNumber, std::string address, Navigation, long targetIndex, bool succeeded,
        const std::string& body, bool cut);
    void setEstimatedProgress(double);
    void announceHistoryChanges(bool couldGoBack, bool couldGoForward);
    double lineHeight() const;

    std::shared_ptr<UIScrollView> m_scrollView;
    std::vector<std::string> m_backForwardList;
    long m_currentIndex { -1 };
    platform::WebPageText m_page;
    bool m_pageWasCut { false };
    // Why the last load gave no page (empty after a load that succeeded).
    std::string m_loadFailure;
    double m_estimatedProgress { 0 };
    bool m_loading { false };
    unsigned long m_loadNumber { 0 };
};
