/*
 * The post hooks fill SpringBoard's status-bar data before SpringBoard handles it, and the symbol
 * hooks decide what the battery view draws. Each post hook asks `self` to recompute the figures,
 * builds the text, writes the rounded percentage and the text at the offsets of its version's
 * layout, and then calls the saved implementation. The battery view always reports that it shows a
 * percentage and never a bolt. The two image hooks swap in a blank image when the settings hide
 * the symbol for the current charger state.
 */
#include "StatusBarHooks.h"

#include "Hooks.h"
#include "TweakState.h"

#include <Darwin/Symbols.h>

#include <algorithm>
#include <cstring>

namespace tamsio {

// The saved implementations; a null one makes `callOriginal` answer an empty value.
IMP original_currentlyShowsPercentage;
IMP original_shouldShowBolt;
IMP original_statusBarStateAggregatorDidFinishPostwithData13;
IMP original_statusBarStateAggregatorDidFinishPostwithData12;
IMP original_statusBarStateAggregatorDidFinishPostwithData11;
IMP original_statusBarStateAggregatorDidFinishPostwithData10;
IMP original_statusBarStateAggregatorDidFinishPostwithData93;
IMP original_statusBarStateAggregatorDidFinishPostwithData;
IMP original_updateAccessoryImage;
IMP original_contentsImage;
IMP original_contentsImageForStyle;

namespace {

    // UIKit's image-context functions, found at run time because the tweak does not link UIKit.
    struct ImageContextSize {
        double width;
        double height;
    };
    using BeginImageContextFunction = void (*)(ImageContextSize, bool opaque, double scale);
    using GetImageFunction = objc_object* (*)();
    using EndImageContextFunction = void (*)();

    // The order matters: `retrieveBatteryCapacity` sets `roundedCapacity` and the averages that
    // `createBatteryString` reads. Both are written before the saved implementation runs, so
    // SpringBoard sees the tweak's values. A missing or null second argument leaves the data
    // untouched.
    MessageValue postHook(
        const StatusBarDataFields& fields, IMP original, const id& self, SEL cmd, const MessageArguments& arguments)
    {
        platform::sendMessage(self, "retrieveBatteryCapacity");
        std::string text = platform::sendMessage(self, "createBatteryString").value().stringValue();
        if (arguments.size() > 1 && arguments[1].pointer())
            writeStatusBarData(static_cast<uint8_t*>(arguments[1].pointer()), fields, roundedCapacity, text);
        return callOriginal(original, self, cmd, arguments);
    }

    // The symbol is blank while charging with hideBatterySymbol2, and on battery with hideBatterySymbol.
    bool symbolHidden()
    {
        // For example, with the charger connected and `hideBatterySymbol2` at 1, the symbol is
        // hidden whatever `hideBatterySymbol` holds.
        return (chargerConnected != 0 && hideBatterySymbol2 == 1) || (chargerConnected == 0 && hideBatterySymbol == 1);
    }

    // A 0 x 20 point image with nothing drawn, or none when UIKit's drawing functions are missing.
    id makeBlankImage()
    {
        auto begin = reinterpret_cast<BeginImageContextFunction>(
            platform::lookupSymbol("UIGraphicsBeginImageContextWithOptions"));
        auto get
            = reinterpret_cast<GetImageFunction>(platform::lookupSymbol("UIGraphicsGetImageFromCurrentImageContext"));
        auto end = reinterpret_cast<EndImageContextFunction>(platform::lookupSymbol("UIGraphicsEndImageContext"));
        if (!begin)
            return nullptr;
        // The arguments are a width of 0, a height of 20, not opaque, and a scale of 0.
        begin({ 0, 20 }, false, 0);
        objc_object* image = get ? get() : nullptr;
        // The shared reference is taken before the context ends, so the image outlives `end()`.
        id kept = image ? image->shared_from_this() : nullptr;
        if (end)
            end();
        return kept;
    }

}

// `memcpy` writes the 32-bit value without needing the offset to be aligned.
void writeStatusBarData(uint8_t* data, const StatusBarDataFields& fields, int32_t percent, const std::string& text)
{
    std::memcpy(data + fields.batteryPercent, &percent, sizeof percent);
    // For example, with a 70-byte text whose `é` occupies bytes 62 and 63, `length` starts at 63.
    // Byte 63 is a continuation byte, so `length` becomes 62. Byte 62 is a lead byte, so the loop
    // stops, 62 bytes are copied, and the NUL goes at 62.
    size_t length = std::min(text.size(), kBatteryTextFieldWidth - 1);
    // A cut inside a character would hand SpringBoard broken UTF-8: leave that character out whole.
    while (length > 0 && length < text.size() && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(data + fields.batteryText, text.data(), length);
    data[fields.batteryText + length] = 0;
}

// Each suffix pairs a saved implementation with the field offsets of its layout.
#define TAMSIO_POST_HOOK(suffix, layout)                                                                               \
    MessageValue replaced_statusBarStateAggregatorDidFinishPostwithData##suffix(                                       \
        const id& self, SEL cmd, const MessageArguments& arguments)                                                    \
    {                                                                                                                  \
        return postHook(                                                                                               \
            layout::fields, original_statusBarStateAggregatorDidFinishPostwithData##suffix, self, cmd, arguments);     \
    }

TAMSIO_POST_HOOK(, SCD_Struct_IOS7to9)
TAMSIO_POST_HOOK(93, SCD_Struct_IOS93)
TAMSIO_POST_HOOK(10, SCD_Struct_IOS10)
TAMSIO_POST_HOOK(11, SCD_Struct_IOS11)
TAMSIO_POST_HOOK(12, SCD_Struct_IOS12)
TAMSIO_POST_HOOK(13, SCD_Struct_IOS13)

#undef TAMSIO_POST_HOOK

MessageValue replaced_currentlyShowsPercentage(const id&, SEL, const MessageArguments&) { return true; }

MessageValue replaced_shouldShowBolt(const id&, SEL, const MessageArguments&) { return false; }

MessageValue replaced_updateAccessoryImage(const id& self, SEL cmd, const MessageArguments& arguments)
{
    // Any other combination, including values other than 0 or 1, skips the accessory update and
    // answers nothing.
    if (hideBatterySymbol2 == 0 || (hideBatterySymbol2 == 1 && showChargingIndicator == 1))
        return callOriginal(original_updateAccessoryImage, self, cmd, arguments);
    return {};
}

MessageValue replaced_contentsImage(const id& self, SEL cmd, const MessageArguments& arguments)
{
    if (symbolHidden()) {
        // A nil set, when UIKit's drawing functions are missing, falls through to the saved
        // implementation.
        if (auto blank = platform::sendMessage(self, "createBlankImageSet").object())
            return blank;
    }
    return callOriginal(original_contentsImage, self, cmd, arguments);
}

MessageValue _createBlankImageSet(const id&, SEL, const MessageArguments&)
{
    id image = makeBlankImage();
    if (!image)
        return {};
    auto set = class_createInstance(objc_getClass("_UILegibilityImageSet"));
    // The same blank image serves as both the image and its shadow.
    return platform::sendMessage(set, "initWithImage:shadowImage:", { image, image });
}

MessageValue replaced_contentsImageForStyle(const id& self, SEL cmd, const MessageArguments& arguments)
{
    if (symbolHidden()) {
        // This path returns the bare image rather than an image set.
        if (id blank = makeBlankImage())
            return blank;
    }
    return callOriginal(original_contentsImageForStyle, self, cmd, arguments);
}

}
