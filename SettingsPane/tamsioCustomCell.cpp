#include "tamsioCustomCell.h"

#include "tamsioSettingsController.h"

#include <Foundation/NSNotificationCenter.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UIScreen.h>

#include <cmath>

namespace {

// Only the values 1 and 2 count as portrait; any other value, including unknown and face-up or
// face-down, is laid out as landscape.
bool isPortrait(long orientationValue) { return orientationValue == 1 || orientationValue == 2; }

}

tamsioCustomCell::tamsioCustomCell(PSSpecifier&)
    : UITableViewCell(UITableViewCellStyle::Default, "Cell")
    , m_label(std::make_shared<UILabel>())
    , m_underLabel(std::make_shared<UILabel>())
{
    if (deviceString.find("iPad") == std::string::npos) {
        double width = std::trunc(UIScreen::mainScreen()->bounds().width());
        m_label->setFrame(CGRectMake(0, -15, width, 60));
        m_underLabel->setFrame(CGRectMake(0, 20, width, 60));
    } else {
        m_orientationObserver = NSNotificationCenter::defaultCenter().addObserver(
            this, UIDeviceOrientationDidChangeNotification, nullptr, [this](auto&) { orientationChanged(); });
        layOutLabels(isPortrait(orientation));
    }

    m_label->setNumberOfLines(1);
    m_label->setFont(UIFont::systemFontOfSize(44));
    m_label->setText("Tamsio");
    m_label->setBackgroundColor(UIColor::clearColor());
    m_label->setTextAlignment(NSTextAlignment::Center);

    m_underLabel->setNumberOfLines(1);
    m_underLabel->setFont(UIFont::systemFontOfSize(14));
    m_underLabel->setText(kPaneCopyrightLine);
    m_underLabel->setBackgroundColor(UIColor::clearColor());
    m_underLabel->setTextColor(UIColor::grayColor());
    m_underLabel->setTextAlignment(NSTextAlignment::Center);

    setBackgroundColor(UIColor::clearColor());
    addSubview(m_label);
    addSubview(m_underLabel);
}

tamsioCustomCell::~tamsioCustomCell()
{
    // A token of 0 means no observer was added, which is the non-iPad case.
    if (m_orientationObserver)
        NSNotificationCenter::defaultCenter().removeObserverToken(m_orientationObserver);
}

double tamsioCustomCell::preferredHeightForWidth(double) { return 75.0; }

void tamsioCustomCell::orientationChanged()
{
    layOutLabels(isPortrait(static_cast<long>(UIDevice::currentDevice()->orientation())));
}

void tamsioCustomCell::layOutLabels(bool portrait)
{
    // Portrait uses a 400-point width shifted 26 points left, and landscape a 640-point width
    // shifted 25 points left. The frames are fixed and do not depend on the screen's width.
    if (portrait) {
        m_label->setFrame(CGRectMake(-26, -15, 400, 60));
        m_underLabel->setFrame(CGRectMake(-26, 20, 400, 60));
    } else {
        m_label->setFrame(CGRectMake(-25, -15, 640, 60));
        m_underLabel->setFrame(CGRectMake(-25, 20, 640, 60));
    }
}
