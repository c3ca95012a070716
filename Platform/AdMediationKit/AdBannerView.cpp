/*
 * A banner whose loads are decided on the main queue from the kit's initialised flag and the
 * "network" and "adAvailable" settings; a fill sets the content size to the requested size, which
 * snapshotText then reports.
 */
#include "AdBannerView.h"

#include "AdMediationKit.h"

#include <Foundation/Dispatch.h>
#include <Foundation/Format.h>

#include <cmath>

AdBannerView::AdBannerView(std::string adUnitId, CGSize size)
    : UIView(CGRect { {}, size })
    , m_adUnitId(std::move(adUnitId))
    , m_size(size)
{
}

void AdBannerView::loadAd()
{
    ++m_loads;
    // The queued block holds only a weak reference, so a banner released before the main queue
    // runs it is neither filled nor reported.
    std::weak_ptr<UIView> weakSelf = weak_from_this();
    dispatch_async(dispatch_get_main_queue(), [weakSelf] {
        auto self = std::static_pointer_cast<AdBannerView>(weakSelf.lock());
        if (!self)
            return;
        bool filled = AdMediationKit::isSdkInitialized() && platform::adSettingEnabled("network", true)
            && platform::adSettingEnabled("adAvailable", true);
        // A failed load leaves an earlier fill and its size in place.
        if (filled) {
            self->m_filled = true;
            self->m_contentSize = self->m_size;
        }
        auto delegate = self->delegate();
        if (!delegate)
            return;
        if (filled)
            delegate->bannerDidLoad(*self);
        else
            delegate->bannerDidFailToLoad(*self, "No ad available");
    });
}

void AdBannerView::forceRefreshAd()
{
    ++m_refreshes;
    loadAd();
}

std::string AdBannerView::snapshotText() const
{
    if (!m_filled)
        return {};
    // Rounded to whole points, so a size of 320.4 x 49.6 reads "[advertisement 320 x 50]".
    return platform::stringWithFormat(
        "[advertisement %ld x %ld]", long(std::lround(m_contentSize.width)), long(std::lround(m_contentSize.height)));
}
