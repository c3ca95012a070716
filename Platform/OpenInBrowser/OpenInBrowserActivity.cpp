#include "OpenInBrowserActivity.h"

#include <UIKit/UIApplication.h>

#include <algorithm>

namespace {

bool isWebAddress(const std::string& item) { return item.starts_with("https://") || item.starts_with("http://"); }

}

bool OpenInBrowserActivity::canPerformWithActivityItems(const std::vector<std::string>& items) const
{
    return std::any_of(items.begin(), items.end(), isWebAddress);
}

void OpenInBrowserActivity::prepareWithActivityItems(const std::vector<std::string>& items)
{
    auto found = std::find_if(items.begin(), items.end(), isWebAddress);
    // An empty address here makes performActivity finish with failure instead of opening anything.
    m_address = found == items.end() ? std::string() : *found;
}

void OpenInBrowserActivity::performActivity()
{
    if (m_address.empty()) {
        activityDidFinish(false);
        return;
    }
    UIApplication::sharedApplication().openURL(m_address, {}, [this](bool opened) { activityDidFinish(opened); });
}
