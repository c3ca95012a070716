/*
 * A headless web view. Every navigation (a request, a reload, back, forward or a followed link)
 * goes through load, which fails a non-https address at once or starts an HTTP transfer capped at
 * maximumPageBytes, then hops to the main queue and hands the answer to finishLoad. finishLoad
 * commits a successful answer to the back-forward list and the parsed page, and ends every load,
 * failed or not, with progress 1.0. m_loadNumber is shared by both steps: each load raises it, and
 * a result carrying an older number is dropped, so only the newest load commits. The file also
 * registers a "link" host command that taps a link in the web view on screen.
 */
#include "WKWebView.h"

#include <Base/BackgroundWork.h>
#include <CommandLoop/CommandArguments.h>
#include <CommandLoop/HostCommands.h>
#include <Foundation/Dispatch.h>
#include <Foundation/Format.h>
#include <Screen/ScreenCommands.h>
#include <SimulatedDevice/HTTPTransfer.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UITextView.h>
#include <UIKit/UIViewController.h>
#include <UIKit/UIWindow.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

namespace {

// Web text is drawn at 17 pt, a line 1.2 times that.
constexpr double kFontSize = 17;
// Bigger answers are cut here, while they arrive: a page for reading, not a download.
constexpr size_t kMaximumPageBytes = WKWebView::maximumPageBytes;

// The platform's transport security, as an app gets it without exceptions in its Info.plist: pages
// come over HTTPS only, so neither a load nor a page's link reaches a plain-HTTP service (one of the
// device's own local ports among them).
bool isWebAddress(const std::string& address)
{
    constexpr std::string_view scheme = "https://";
    return address.size() > scheme.size()
        && std::equal(scheme.begin(), scheme.end(), address.begin(),
            [](char a, char b) { return std::tolower(static_cast<unsigned char>(b)) == a; });
}

// "link N": a person taps a link of the web page on screen. Every program with web views has it.
void followLinkOnScreen(const std::vector<std::string>& arguments)
{
    auto& commands = platform::HostCommands::shared();
    auto window = UIApplication::sharedApplication().keyWindow();
    // The search starts from the topmost view controller's view when that controller is not the
    // root and its view is loaded; otherwise it covers the whole key window.
    auto top = window ? window->topmostViewController() : nullptr;
    std::shared_ptr<UIView> root = top && top != window->rootViewController() && top->isViewLoaded()
        ? top->view()
        : std::static_pointer_cast<UIView>(window);
    auto webView = root ? platform::firstVisibleView<WKWebView>(root) : nullptr;
    if (!webView)
        return commands.fail("link: no web page on screen");
    // Accepts 1 through 2^20 (1048576); anything else fails with the parser's own message.
    auto number = platform::parseInteger(arguments[0], 1, 1L << 20);
    if (!number)
        return commands.fail("link: " + number.error());
    // The range is checked here so that this case gets its own message; after it, followLink can
    // only return false for an address that is not https, and number - 1 is a valid index.
    if (size_t(*number) > webView->page().links.size())
        return commands.fail("link: the page has no link " + arguments[0]);
    if (!webView->followLink(size_t(*number)))
        commands.fail("link: the web view cannot open " + webView->page().links[size_t(*number - 1)].address);
}

// Runs once during static initialisation; the bool only exists so that the lambda runs.
[[maybe_unused]] const bool s_linkCommandAdded = [] {
    platform::HostCommands::shared().add(
        "link", "link N: follow the N-th link of the web page on screen", followLinkOnScreen, { 1, 1 });
    return true;
}();

}

// The configuration is ignored. The scroll view covers the view's bounds from its origin and stays
// its only subview.
WKWebView::WKWebView(CGRect frame, WKWebViewConfiguration)
    : UIView(frame)
    , m_scrollView(std::make_shared<UIScrollView>(CGRect { {}, frame.size }))
{
    addSubview(m_scrollView);
}

std::optional<std::string> WKWebView::URL() const
{
    // m_currentIndex is -1 until the first load commits.
    if (m_currentIndex < 0)
        return std::nullopt;
    return m_backForwardList[size_t(m_currentIndex)];
}

// New loads pass -1, because finishLoad does not read targetIndex for them.
void WKWebView::loadRequest(const NSURLRequest& request) { load(request.URL(), Navigation::New, -1); }

void WKWebView::reload()
{
    if (auto address = URL())
        load(*address, Navigation::Reload, m_currentIndex);
}

void WKWebView::goBack()
{
    // canGoBack guarantees that m_currentIndex is at least 1, so m_currentIndex - 1 is a valid
    // index.
    if (canGoBack())
        load(m_backForwardList[size_t(m_currentIndex - 1)], Navigation::Back, m_currentIndex - 1);
}

void WKWebView::goForward()
{
    if (canGoForward())
        load(m_backForwardList[size_t(m_currentIndex + 1)], Navigation::Forward, m_currentIndex + 1);
}

bool WKWebView::followLink(size_t number)
{
    // Links count from 1, and 0 is refused so that number - 1 cannot wrap around.
    if (number == 0 || number > m_page.links.size())
        return false;
    const std::string& address = m_page.links[number - 1].address;
    if (!isWebAddress(address))
        return false;
    load(address, Navigation::New, -1);
    return true;
}

void WKWebView::load(std::string address, Navigation navigation, long targetIndex)
{
    // The number taken here travels with the request and is compared with m_loadNumber on the main
    // queue and again in finishLoad; a newer load makes this one's result be ignored.
    unsigned long loadNumber = ++m_loadNumber;
    m_loading = true;
    setEstimatedProgress(0.1);
    if (!isWebAddress(address)) {
        m_loadFailure = address + " is no https address";
        finishLoad(loadNumber, std::move(address), navigation, targetIndex, false, {}, false);
        return;
    }
    platform::HTTPTransferRequest request;
    request.url = address;
    request.headers.emplace_back("Accept", "text/html,application/xhtml+xml,*/*;q=0.8");
    // Caps the body at 8 * 1024 * 1024 = 8388608 bytes.
    request.maximumBodyBytes = kMaximumPageBytes;
    // The answer counts as background work until the main thread has shown it.
    auto token = platform::BackgroundWork::begin();
    // A weak reference, so a web view released while a transfer is in flight is not kept alive;
    // its answer is then dropped when lock() fails.
    std::weak_ptr<UIView> weakSelf = weak_from_this();
    platform::startHTTPTransfer(std::move(request),
        [weakSelf, loadNumber, address, navigation, targetIndex, token](platform::HTTPTransferResult result) {
            // The body is kept only for a completed transfer, and the failure text only for one
            // that did not complete. A completed transfer leaves failure empty, which clears any
            // earlier reason.
            bool succeeded = result.completed();
            bool cut = succeeded && result.bodyWasCut;
            std::string body = succeeded ? std::move(result.body) : std::string();
            std::string failure = succeeded ? std::string() : address + " did not load: " + result.errorText;
            dispatch_async(dispatch_get_main_queue(),
                [weakSelf, loadNumber, address, navigation, targetIndex, succeeded, cut, body = std::move(body),
                    failure, token] {
                    auto self = std::static_pointer_cast<WKWebView>(weakSelf.lock());
                    // A stale result changes nothing, not even m_loading or the progress, which
                    // belong to the newer load.
                    if (!self || loadNumber != self->m_loadNumber)
                        return;
                    self->m_loadFailure = failure;
                    self->setEstimatedProgress(0.5);
                    self->finishLoad(loadNumber, address, navigation, targetIndex, succeeded, body, cut);
                });
        });
}

void WKWebView::finishLoad(unsigned long loadNumber, std::string address, Navigation navigation, long targetIndex,
    bool succeeded, const std::string& body, bool cut)
{
    if (loadNumber != m_loadNumber)
        return;
    if (succeeded) {
        // These are recorded before the history changes, so announceHistoryChanges reports only
        // values that actually flipped.
        bool couldGoBack = canGoBack();
        bool couldGoForward = canGoForward();
        switch (navigation) {
        case Navigation::New:
            // A new page drops whatever lay ahead of the current one.
            m_backForwardList.resize(size_t(m_currentIndex + 1));
            m_backForwardList.push_back(address);
            m_currentIndex = long(m_backForwardList.size()) - 1;
            break;
        case Navigation::Back:
        case Navigation::Forward:
        case Navigation::Reload:
            // Back, Forward and Reload only move the index, and only to a position that is still
            // in the list; Reload passes the current index, so it stays put.
            if (targetIndex >= 0 && size_t(targetIndex) < m_backForwardList.size())
                m_currentIndex = targetIndex;
            break;
        }
        // The page is replaced only on success, so a failed load keeps the page that was shown.
        m_page = platform::readWebPage(body, address);
        m_pageWasCut = cut;
        // A new page starts scrolled to the top, and setNeedsLayout makes layoutSubviews recompute
        // the content height for its text.
        m_scrollView->setContentOffset({});
        setNeedsLayout();
        announceHistoryChanges(couldGoBack, couldGoForward);
    }
    // Reached for failures as well, so every load ends with m_loading false and progress 1.0.
    m_loading = false;
    setEstimatedProgress(1.0);
}

void WKWebView::setEstimatedProgress(double progress)
{
    // An unchanged value is not announced again to observers.
    if (progress == m_estimatedProgress)
        return;
    m_estimatedProgress = progress;
    didChangeValueForKey("estimatedProgress", platform::Value(progress));
}

void WKWebView::announceHistoryChanges(bool couldGoBack, bool couldGoForward)
{
    if (canGoBack() != couldGoBack)
        didChangeValueForKey("canGoBack", platform::Value(canGoBack()));
    if (canGoForward() != couldGoForward)
        didChangeValueForKey("canGoForward", platform::Value(canGoForward()));
}

// 17 * 1.2 = 20.4 points.
double WKWebView::lineHeight() const { return kFontSize * 1.2; }

void WKWebView::layoutSubviews()
{
    m_scrollView->setFrame(bounds());
    // A character is taken as half the font size (8.5 pt). For example, a width of 375 gives 44
    // columns and 0 gives 1; the content height is the number of wrapped lines times 20.4.
    size_t columns = std::max<size_t>(1, size_t(bounds().width() / (kFontSize / 2)));
    // Empty text gives a content height of zero, without calling wrapText.
    size_t lines = m_page.text.empty() ? 0 : platform::wrapText(m_page.text, columns).size();
    m_scrollView->setContentSize({ bounds().width(), double(lines) * lineHeight() });
    m_scrollView->setScrollLineHeight(lineHeight());
}

std::vector<std::string> WKWebView::snapshotLines(size_t lineWidth) const
{
    // A web view shows the page's body; its title is the app's to show, if it wants to.
    std::vector<std::string> lines;
    // 8388608 / 1048576 reads as "8 MB". The note comes before everything else, even before a
    // blank page.
    if (m_pageWasCut)
        lines.push_back(platform::stringWithFormat(
            "(the page was cut: only its first %zu MB were read)", kMaximumPageBytes / (1024 * 1024)));
    if (m_page.text.empty()) {
        // An empty page still takes its place on the screen, and says why when nothing came.
        if (m_loadFailure.empty()) {
            lines.push_back("(blank page)");
            return lines;
        }
        auto hint = platform::wrapText(
            "(blank page: " + m_loadFailure + "; on this device the web service runs as \"tamsio-device webservice\")",
            lineWidth);
        lines.insert(lines.end(), hint.begin(), hint.end());
        return lines;
    }
    // The text is wrapped at the snapshot's lineWidth, not at the column count that layoutSubviews
    // uses, and the visible lines are picked from the scroll view's offset and lineHeight.
    auto shown
        = platform::visibleSnapshotLines(platform::wrapText(m_page.text, lineWidth), *m_scrollView, lineHeight());
    lines.insert(lines.end(), shown.begin(), shown.end());
    return lines;
}
