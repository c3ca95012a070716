// A merge by either writer (the app's or the tweak's) into any history file either leaves an unreadable file byte for
// byte, or writes a file that reads and keeps every entry but today's exactly (text repaired to UTF-8 aside).

#include "FuzzSupport.h"

#include <Base/Clock.h>
#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Base/Utf8.h>
#include <HistoryFile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "history merge: %s\n", what);
        std::abort();
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool s_ready = [] {
        platform::setDeviceRoot(fuzz::scratchRoot());
        return true;
    }();
    (void)s_ready;
    // The writer and its figures come first, the file after them.
    double figures[2] = { 2700, 2716 };
    HistoryWriter writer = size > 0 && data[0] % 2 ? HistoryWriter::Tweak : HistoryWriter::App;
    size_t used = size > 0 ? 1 : 0;
    size_t length = std::min(size - used, sizeof figures);
    std::memcpy(figures, data + used, length);
    used += length;
    std::string bytes(reinterpret_cast<const char*>(data) + used, size - used);
    std::string path = kHistoryFilePath;
    platform::removeItem(path);
    if (!bytes.empty())
        check(platform::writeFileAtomically(path, bytes).succeeded(), "cannot lay out the file");
    auto before = platform::readDictionary(path);

    auto outcome = mergeIntoHistoryFile(writer, { figures[0], figures[1], 412 }, platform::nowSinceReferenceDate());
    auto after = platform::readFile(path);
    if (before.isUnreadable()) {
        check(after == bytes, "an unreadable file was changed");
        return 0;
    }
    if (outcome != HistoryMergeOutcome::Merged)
        return 0;
    auto merged = platform::readDictionary(path);
    check(merged.has_value(), "the merged file does not read");
    if (!before)
        return 0;
    // Every entry is kept; one at most (today's) holds a merged record instead.
    platform::Value expected = fuzz::repaired(*before);
    int changed = 0;
    for (auto& [key, value] : *expected.dictionary()) {
        const platform::Value* kept = merged->find(key);
        check(kept != nullptr, "an entry was lost");
        if (!fuzz::same(*kept, value)) {
            ++changed;
            check(kept->isDictionary() && (*kept)["count"].isString() && (*kept)["mC"].isString(),
                "an entry changed into something else than a record");
        }
    }
    check(changed <= 1, "more than today's entry changed");
    return 0;
}
