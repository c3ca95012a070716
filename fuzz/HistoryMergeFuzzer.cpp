// A merge into any history file either leaves an unreadable file byte for byte, or writes a file
// that reads and keeps every entry but today's exactly (text repaired to UTF-8 aside).

#include "FuzzSupport.h"

#include <Foundation/Clock.h>
#include <Foundation/FileSystem.h>
#include <Foundation/PropertyList.h>
#include <Foundation/Utf8.h>
#include <LockScreen.h>
#include <TweakState.h>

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
    // The figures come first, the file after them.
    double figures[2] = { 2700, 2716 };
    size_t used = std::min(size, sizeof figures);
    std::memcpy(figures, data, used);
    std::string bytes(reinterpret_cast<const char*>(data) + used, size - used);
    std::string path = tamsio::kHistoryFile;
    platform::removeItem(path);
    if (!bytes.empty())
        check(platform::writeFileAtomically(path, bytes), "cannot lay out the file");
    auto before = platform::readDictionary(path);

    tamsio::maxCapacity = figures[0];
    tamsio::designCapacity = figures[1];
    tamsio::cycleCount = 412;
    tamsio::lastHistory = 0;
    tamsio::mergeHistoryRecord();

    auto after = platform::readFile(path);
    if (before.isUnreadable()) {
        check(after == bytes, "an unreadable file was changed");
        return 0;
    }
    if (!(figures[1] > 0))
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
