#pragma once

// The terminal a host runs in. Whatever a run changes (the line discipline the line editor switches
// to single keys, the alternate screen, the scrolling region, colours, a hidden cursor) is put back
// when the run ends: normally, through exit(), or by a signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT and
// the crashes SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), after which the signal takes its usual course.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Terminal {
public:
    struct Size {
        int columns { 80 };
        int rows { 24 };
    };

    // The colours a terminal shows: none (NO_COLOR set, TERM unset or "dumb"), 24-bit ones
    // (COLORTERM "truecolor" or "24bit"), or else the 256 of the xterm palette.
    enum class Colours { None, Palette256, TrueColour };
    static Colours colours();
    // Whether the terminal moves its cursor and keeps an alternate screen (TERM neither unset nor
    // "dumb"); a dumb terminal gets plain lines.
    static bool isAddressable();

    // Remembers the terminal's settings and arms their restoring. Idempotent.
    static void saveSettings();
    // Switches to the alternate screen, so the scrollback keeps what was there before the run.
    static void enterAlternateScreen();
    // Restores everything (also what saveSettings remembered) at once; safe to call twice.
    static void restore();

    // The keys in what a terminal sent at once: an escape sequence ("\033[A", "\033[5~", "\033OB",
    // the Linux console's "\033[[A") as one key, a UTF-8 character as one, every other byte as one (a lone
    // "\033" is Esc). A key cut off at the end comes as far as it got.
    static std::vector<std::string> splitKeys(std::string_view input);

    // The size of the terminal on standard output; 80 by 24 when it does not say.
    static Size size();
    // Calls `callback` on the main run loop whenever the terminal changes size (SIGWINCH).
    static void onResize(std::function<void()> callback);
    // From now on Ctrl-C (SIGINT) no longer ends the program: `callback` runs on the main run loop
    // instead. A program that does not get to it (busy past two more Ctrl-C) ends as before, with the
    // terminal restored.
    static void onInterrupt(std::function<void()> callback);
};

}
