#pragma once

// What the file system tells of a file's current content: device, inode, size and modification time.
// Every atomic write renames a new inode into place, so an equal stamp means the content is the one
// seen when the stamp was taken; a program can keep what it parsed and skip reading it again.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

struct FileStamp {
    uint64_t device { 0 };
    uint64_t inode { 0 };
    int64_t size { 0 };
    int64_t modifiedSeconds { 0 };
    int64_t modifiedNanoseconds { 0 };
    bool operator==(const FileStamp&) const = default;
};

// nullopt when nothing is at the path.
std::optional<FileStamp> fileStamp(std::string_view devicePath);

}
