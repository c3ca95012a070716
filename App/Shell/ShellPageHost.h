#pragma once

// The shell's answer to what the screens ask of it: the advertising manager's strip and full-screen
// chance, the side menu's highlighted row and the page container's pages, each through its shared
// instance. The page container hands one to each page it makes, the side menu to each screen it
// puts in the drawer's centre.

#include <Screens/PageHost.h>

class ShellPageHost final : public PageHost {
public:
    double bannerHeight() const override;
    void setBannerBottomOffset(double offset) override;
    void maybeShowInterstitial() override;
    void setSelectedIndexPath(const NSIndexPath&) override;
    void goToPage(long page, bool animated) override;
    void setPagingEnabled(bool) override;
};
