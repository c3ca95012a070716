/*
 * Builds the About screen's text once, on the first call to infoText(), and hands out the same
 * cached string afterwards. The credits, the component notices, the licence agreement and the
 * privacy policy are appended in a fixed order. The notice helper and the shared separator keep
 * the component entries uniform.
 */
#include "InfoText.h"

namespace {

// A line of 38 hyphens and a line feed, which closes every block, so the sections read as parted
// by one rule.
const std::string kSeparator = std::string(38, '-') + "\n";

std::string notice(const char* component, const char* copyright, const char* licence)
{
    return std::string(component) + "\n" + copyright + "\n" + "Released under the " + licence + "\n" + kSeparator;
}

// Appends in order, so moving a block here moves it on screen; each block ends with a line feed
// before its separator.
std::string makeInfoText()
{
    std::string text;
    // Credits: one line per language the app speaks.
    text += "Thanks for the translations done by:\n";
    text += "English (English): the Tamsio team\n";
    text += "German (Deutsch): the Tamsio team\n";
    text += "\n";
    text += "Special thanks to everyone who tested the betas, reported faults and sent in the battery "
            "figures of their devices.\n";
    text += kSeparator;

    // The leading line feed leaves a blank line between the credits' separator and this heading.
    text += "\nThis app uses the following outside components:\n\n";
    text += notice("libcurl", "Copyright (c) Daniel Stenberg and many contributors", "curl License");
    text += notice("OpenSSL", "Copyright (c) The OpenSSL Project Authors", "Apache License 2.0");
    text += notice("libplist", "Copyright (c) the libimobiledevice project and contributors",
        "GNU Lesser General Public License 2.1");
    text += notice("ICU", "Copyright (c) Unicode, Inc. and others", "Unicode License");
    text += notice("JSON for Modern C++", "Copyright (c) Niels Lohmann", "MIT License");
    text += notice("libxml2", "Copyright (c) Daniel Veillard and the libxml2 contributors", "MIT License");

    // The adjacent string literals join into one string at compile time, so the agreement is a
    // single append.
    text += "End-User License Agreement\n"
            "\n"
            "1. Licence. Kelvanoria grants you a personal, non-transferable licence to use Tamsio on devices "
            "you own or control. You may not sell, rent or redistribute the app, nor remove its notices.\n"
            "2. What the app does. Tamsio reads your device's battery figures and shows them to you. The "
            "figures come from the device's own battery controller and may differ from what a service "
            "centre measures. Decisions you take on them are your own.\n"
            "3. Advertising. The free version shows advertisements from outside networks. Their content is "
            "not ours.\n"
            "4. No warranty. The app is provided as it is, without any warranty of any kind. To the extent "
            "the law allows, Kelvanoria is not liable for any damage that comes from using it.\n"
            "5. Ending. This licence ends when you delete the app or break its terms.\n";
    text += kSeparator;

    text += "Privacy Policy\n"
            "\n"
            "What we collect: once a day the app sends your device's model, system version, battery health, "
            "cycle count and temperature, and a one-way hash of the battery's serial number, so that we can "
            "publish battery statistics per model. Nothing that names you is sent.\n"
            "Feedback: when you write to us from the app, we receive the text and the address you give, "
            "and use them only to answer you.\n"
            "Analytics and advertising: the app counts which screens are opened, and the advertising "
            "networks may use the device's advertising identifier as their own policies say. You can turn "
            "advertising off in the tweak's settings.\n"
            "Your rights: write to us to learn what we hold about your device or to have it deleted.\n";
    text += kSeparator;
    return text;
}

}

// Returns a reference that stays valid for the rest of the program, because it refers to a
// function-local static.
const std::string& infoText()
{
    // Built on the first call only; C++ makes this one-time initialization safe even when several
    // threads make the first call at once.
    static const std::string s_text = makeInfoText();
    return s_text;
}
