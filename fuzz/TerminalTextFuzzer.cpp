// Whatever bytes a served title, a file or accessory name or an asked-for path holds, what the programs
// hand a terminal of it is UTF-8 without a control character (but the line feeds a caller keeps and
// breaks lines at), stays as it is when made safe again, and measures, clips and pads by the columns
// it shows. Text that holds nothing to escape comes back unchanged.

#include <Base/Utf8.h>
#include <CommandLoop/TextWidth.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool isControl(uint32_t c, bool keepsLineFeeds)
{
    return (c < 0x20 && !(keepsLineFeeds && c == '\n')) || c == 0x7F || (c >= 0x80 && c < 0xA0);
}

// Whether `text` is UTF-8 with no control character in it.
bool isSafe(std::string_view text, bool keepsLineFeeds)
{
    for (size_t index = 0; index < text.size();) {
        uint32_t c = 0;
        size_t length = platform::utf8SequenceAt(text, index, c);
        if (length == 0 || isControl(c, keepsLineFeeds))
            return false;
        index += length;
    }
    return true;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // The width to clip and pad to comes from the input too, so short and long lines are both tried.
    size_t columns = size > 0 ? data[0] % 64 : 0;
    for (bool keepsLineFeeds : { false, true }) {
        auto lineBreaks = keepsLineFeeds ? platform::TerminalLineBreaks::Kept : platform::TerminalLineBreaks::Escaped;
        std::string shown = platform::terminalSafeText(input, lineBreaks);
        if (!isSafe(shown, keepsLineFeeds))
            std::abort();
        if (platform::terminalSafeText(shown, lineBreaks) != shown)
            std::abort();
        if (isSafe(input, keepsLineFeeds) && shown != input)
            std::abort();
        // Nothing in it is measured as an escape sequence: it takes the columns of its characters.
        size_t sum = 0;
        for (size_t index = 0; index < shown.size();) {
            uint32_t c = 0;
            size_t length = platform::utf8SequenceAt(shown, index, c);
            sum += platform::displayWidth(std::string_view(shown).substr(index, length));
            index += length;
        }
        if (platform::displayWidth(shown) != sum)
            std::abort();
        std::string clipped = platform::clipToWidth(shown, columns);
        if (!shown.starts_with(clipped) || platform::displayWidth(clipped) > columns
            || !isSafe(clipped, keepsLineFeeds))
            std::abort();
        if (platform::displayWidth(platform::padToWidth(shown, columns)) != columns)
            std::abort();
    }
    return 0;
}
