#pragma once

// What a screen asks of the app around it: the advertising strip's height and place, a chance of a
// full-screen advertisement, the side menu's highlighted row, and the page container's pages. The
// shell implements it and hands it to every page and screen it builds, so the screens reach the shell
// only through this and never include it:
//
//     store(BatteryPageChart, std::make_shared<ChartViewController>(host));
//     ...
//     pageHost().setSelectedIndexPath(m_description.menuItem);
//
// A screen built without a host, as a test or a benchmark builds one, gets detached(): the app with
// advertising off (no strip, no full-screen advertisement) and no side menu or page container.

#include <UIKit/NSIndexPath.h>

#include <memory>

class PageHost {
public:
    virtual ~PageHost() = default;

    // The strip's height, for content kept above it; 0 with advertising off.
    virtual double bannerHeight() const = 0;
    // Moves the strip and its close-ad button by `offset` points from their place (negative is up).
    virtual void setBannerBottomOffset(double offset) = 0;
    // Perhaps shows a full-screen advertisement; each page asks every time it comes on screen.
    virtual void maybeShowInterstitial() = 0;
    // The side menu highlights this row the next time it shows: the item of the screen shown.
    virtual void setSelectedIndexPath(const NSIndexPath&) = 0;
    // Moves the page container to the page of that BatteryPage number.
    virtual void goToPage(long page, bool animated) = 0;
    // Stops or resumes the page container's paging by swipes.
    virtual void setPagingEnabled(bool) = 0;

    // The host of a screen built on its own. It keeps no state, so every such screen shares it.
    static std::shared_ptr<PageHost> detached();
};
