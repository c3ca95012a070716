/*
 * Keeps the terminal's saved settings and the alternate-screen flag in file-level state, so that
 * exit, a fatal signal or restore() can put them back using only calls that are allowed inside a
 * signal handler. saveSettings and onInterrupt arm this restoring once: an atexit hook, plus
 * handlers that restore, reset the signal to its default and raise it again. Resize and interrupt
 * signals become one byte written to a non-blocking pipe. The read end of that pipe is a main run
 * loop source, which drains it and then calls the stored callback outside the handler. The
 * remaining functions are stateless queries of input bytes, the window size and the environment.
 */
#include "Terminal.h"

#include <Base/RunLoop.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

    struct termios s_saved { };
    // Atomic because signal handlers read them; s_settingsSaved keeps restoring from applying a
    // termios that tcgetattr never filled.
    std::atomic<bool> s_settingsSaved { false };
    std::atomic<bool> s_alternateScreen { false };
    int s_resizePipe[2] { -1, -1 };
    std::function<void()> s_onResize;
    int s_interruptPipe[2] { -1, -1 };
    std::function<void()> s_onInterrupt;
    // Ctrl-C signals not yet taken by the run loop; the pipe's source sets it back to zero.
    std::atomic<int> s_interruptsPending { 0 };

    constexpr int kEndingSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };

    void writeAll(const char* text)
    {
        size_t length = std::strlen(text);
        while (length > 0) {
            ssize_t written = ::write(STDOUT_FILENO, text, length);
            // An error or a zero-length write gives up; a partial write goes on from where it
            // stopped.
            if (written <= 0)
                return;
            text += written;
            length -= size_t(written);
        }
    }

    // Only async-signal-safe calls: this runs inside signal handlers.
    void restoreNow()
    {
        // exchange writes the sequence once, even when both the atexit hook and a signal handler
        // restore.
        if (s_alternateScreen.exchange(false)) {
            // Whole-screen scrolling, plain colours, a visible cursor, the main screen back.
            writeAll("\033[r\033[0m\033[?25h\033[?1049l");
        }
        if (s_settingsSaved.load())
            ::tcsetattr(STDIN_FILENO, TCSANOW, &s_saved);
    }

    void restoreAndResignal(int signal)
    {
        restoreNow();
        // The default disposition comes first, so raising ends the program (or dumps core) as the
        // signal normally would, instead of entering this handler again.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }

    void noteResize(int)
    {
        // write may change errno under the interrupted code, so it is put back.
        int saved = errno;
        if (s_resizePipe[1] >= 0) {
            char byte = 1;
            [[maybe_unused]] auto written = ::write(s_resizePipe[1], &byte, 1);
        }
        errno = saved;
    }

    void noteInterrupt(int signal)
    {
        // A program stuck in one command ends at the third Ctrl-C its loop has not taken.
        if (s_interruptsPending.fetch_add(1) >= 2) {
            // fetch_add returns the earlier count: counts 0 and 1 notify the loop, count 2 ends
            // the program.
            restoreAndResignal(signal);
            return;
        }
        int saved = errno;
        if (s_interruptPipe[1] >= 0) {
            char byte = 1;
            [[maybe_unused]] auto written = ::write(s_interruptPipe[1], &byte, 1);
        }
        errno = saved;
    }

    void armRestoring()
    {
        // A later call from saveSettings or onInterrupt adds no second atexit hook.
        static bool s_armed = false;
        if (s_armed)
            return;
        s_armed = true;
        std::atexit(restoreNow);
        for (int signal : kEndingSignals) {
            struct sigaction action { };
            action.sa_handler = restoreAndResignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESETHAND;
            ::sigaction(signal, &action, nullptr);
        }
    }

}

void Terminal::saveSettings()
{
    if (s_settingsSaved.load())
        return;
    // When standard input is no terminal, nothing is saved and restoring skips tcsetattr, but the
    // hooks are still armed.
    if (::tcgetattr(STDIN_FILENO, &s_saved) == 0)
        s_settingsSaved = true;
    armRestoring();
}

void Terminal::enterAlternateScreen()
{
    saveSettings();
    if (s_alternateScreen.exchange(true))
        return;
    writeAll("\033[?1049h\033[H\033[2J");
}

void Terminal::restore() { restoreNow(); }

std::vector<std::string> Terminal::splitKeys(std::string_view input)
{
    std::vector<std::string> keys;
    size_t at = 0;
    while (at < input.size()) {
        size_t length = 1;
        auto lead = static_cast<unsigned char>(input[at]);
        // For example "\033[[A" is taken as exactly four bytes.
        if (lead == 0x1B && at + 2 < input.size() && input[at + 1] == '[' && input[at + 2] == '[') {
            // The Linux console's function keys: ESC [ [ and one letter.
            length = std::min<size_t>(4, input.size() - at);
        } else if (lead == 0x1B && at + 1 < input.size() && (input[at + 1] == '[' || input[at + 1] == 'O')) {
            // CSI runs to its final byte (0x40 to 0x7E); SS3 is one letter.
            length = 2;
            if (input[at + 1] == '[') {
                while (at + length < input.size()
                    && (static_cast<unsigned char>(input[at + length]) < 0x40 || input[at + length] > 0x7E))
                    ++length;
            }
            // The +1 takes in the final byte: for "\033[5~", length goes from 2 to 3, stops at
            // '~', then becomes 4; min shortens a sequence cut off at the end of the input.
            length = std::min(length + 1, input.size() - at);
        } else if (lead >= 0xC0) {
            // valid counts the continuation bytes actually present, so a cut-off character yields
            // only its leading bytes; any byte below 0xC0, a stray continuation byte included, is
            // one key.
            length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            size_t valid = 1;
            while (valid < length && at + valid < input.size()
                && (static_cast<unsigned char>(input[at + valid]) & 0xC0) == 0x80)
                ++valid;
            length = valid;
        }
        keys.emplace_back(input.substr(at, length));
        at += length;
    }
    return keys;
}

Terminal::Size Terminal::size()
{
    struct winsize window { };
    Size size;
    // A zero width or height keeps the 80 by 24 defaults.
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
        size.columns = window.ws_col;
        size.rows = window.ws_row;
    }
    return size;
}

bool Terminal::isAddressable()
{
    const char* term = std::getenv("TERM");
    return term && *term && std::string_view(term) != "dumb";
}

Terminal::Colours Terminal::colours()
{
    // NO_COLOR: any value but an empty one turns colours off (no-color.org).
    if (const char* noColour = std::getenv("NO_COLOR"); noColour && *noColour)
        return Colours::None;
    if (!isAddressable())
        return Colours::None;
    if (const char* colourTerm = std::getenv("COLORTERM")) {
        std::string_view depth(colourTerm);
        if (depth == "truecolor" || depth == "24bit")
            return Colours::TrueColour;
    }
    return Colours::Palette256;
}

void Terminal::onResize(std::function<void()> callback)
{
    s_onResize = std::move(callback);
    // The pipe and the handler are set up once; later calls only replace the callback.
    if (s_resizePipe[0] >= 0)
        return;
    if (::pipe2(s_resizePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    RunLoop::main().addSource(s_resizePipe[0], [] {
        char buffer[64];
        // Draining every pending byte turns several resizes between loop turns into one callback.
        while (::read(s_resizePipe[0], buffer, sizeof buffer) > 0) { }
        if (s_onResize)
            s_onResize();
    });
    struct sigaction action { };
    action.sa_handler = noteResize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &action, nullptr);
}

void Terminal::onInterrupt(std::function<void()> callback)
{
    // Arming first means a later armRestoring does nothing, so it cannot replace noteInterrupt on
    // SIGINT.
    armRestoring();
    s_onInterrupt = std::move(callback);
    if (s_interruptPipe[0] >= 0)
        return;
    if (::pipe2(s_interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    RunLoop::main().addSource(s_interruptPipe[0], [] {
        char buffer[64];
        while (::read(s_interruptPipe[0], buffer, sizeof buffer) > 0) { }
        s_interruptsPending = 0;
        if (s_onInterrupt)
            s_onInterrupt();
    });
    struct sigaction action { };
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
}

}
