#pragma once

// What a snapshot shows, without its frame: every line between the top and bottom borders with the
// left border, the blanks that fill the box and the right border taken off, each ending in "\n". A
// test can then look for a whole line ("> ◷ RUNTIME\n") whatever the box's width.
//
//     EXPECT_NE(testing_support::screenText(snapshot()).find("  ☰ RAW DATA\n"), std::string::npos);

#include <string>

namespace testing_support {

inline std::string screenText(const std::string& snapshot)
{
    std::string text;
    size_t start = 0;
    while (start < snapshot.size()) {
        size_t end = snapshot.find('\n', start);
        if (end == std::string::npos)
            end = snapshot.size();
        std::string line = snapshot.substr(start, end - start);
        start = end + 1;
        if (!line.starts_with("| "))
            continue;
        line.erase(0, 2);
        if (line.ends_with(" |"))
            line.erase(line.size() - 2);
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}

}
