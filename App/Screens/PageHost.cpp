#include "PageHost.h"

namespace {

// The app as a screen sees it with advertising off and nothing around the screen to tell.
class DetachedPageHost final : public PageHost {
public:
    double bannerHeight() const override { return 0; }
    void setBannerBottomOffset(double) override { }
    void maybeShowInterstitial() override { }
    void setSelectedIndexPath(const NSIndexPath&) override { }
    void goToPage(long, bool) override { }
    void setPagingEnabled(bool) override { }
};

}

std::shared_ptr<PageHost> PageHost::detached()
{
    static const std::shared_ptr<PageHost> s_detached = std::make_shared<DetachedPageHost>();
    return s_detached;
}
