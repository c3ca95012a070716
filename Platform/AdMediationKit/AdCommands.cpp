/*
 * Registers, once per process, the host commands and keys that act on the kit's screens presented
 * over the page: "advert close" dismisses a shown interstitial, "consent yes|no" answers the
 * consent dialog, and a cover hint names the command to use when either screen covers the page.
 * Each command finds its screen by casting controllerOverPage to the expected controller type, and
 * it fails when that cast yields nothing.
 */
#include "AdCommands.h"

#include "AdInterstitialController.h"
#include "AdMediationKit.h"

#include <CommandLoop/HostCommands.h>
#include <Screen/ScreenCommands.h>

#include <mutex>

namespace platform {

namespace {

    // Null when nothing is over the page or the controller there is of another kind.
    template <typename Controller> std::shared_ptr<Controller> shownOverPage()
    {
        return std::dynamic_pointer_cast<Controller>(controllerOverPage());
    }

}

void installAdCommands()
{
    static std::once_flag s_once;
    // Kit starts call this each time, and call_once keeps the commands from being added twice.
    std::call_once(s_once, [] {
        auto& commands = HostCommands::shared();
        commands.add("advert", "advert close: close the full-screen advertisement on screen",
            [](const std::vector<std::string>& arguments) {
                if (arguments[0] != "close")
                    return HostCommands::shared().failUsage("advert");
                auto advert = shownOverPage<AdInterstitialViewController>();
                if (!advert)
                    return HostCommands::shared().fail("advert: no full-screen advertisement on screen");
                advert->close();
            },
            { 1, 1 });
        // In a terminal Esc and q close it, as they close a pane, while nothing is typed.
        auto closeAdvert = [] {
            return shownOverPage<AdInterstitialViewController>() ? std::string("advert close") : std::string();
        };
        commands.addKey("\033", closeAdvert, "Esc, q: close the full-screen advertisement");
        commands.addKey("q", closeAdvert, "");
        commands.add("consent", "consent yes|no: answer the advertising consent dialog (yes: personalised ads)",
            [](const std::vector<std::string>& arguments) {
                if (arguments[0] != "yes" && arguments[0] != "no")
                    return HostCommands::shared().failUsage("consent");
                auto dialog = shownOverPage<AdConsentViewController>();
                if (!dialog)
                    return HostCommands::shared().fail("consent: no consent dialog on screen");
                // The answer is passed on, but answer records consent and dismisses the dialog for
                // either value.
                dialog->answer(arguments[0] == "yes");
            },
            { 1, 1 });
        addCoverHint([](const UIViewController& controller) -> std::optional<std::string> {
            if (dynamic_cast<const AdInterstitialViewController*>(&controller))
                return "a full-screen advertisement is shown; close it with \"advert close\"";
            if (dynamic_cast<const AdConsentViewController*>(&controller))
                return "the advertising consent dialog is open; answer it with \"consent yes|no\"";
            return std::nullopt;
        });
    });
}

}
