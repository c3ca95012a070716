#pragma once

// Whether the device's files at a path may be trusted with running code, as strict-mode SSH trusts a
// key file: every folder from the device root down to it (the root included) and the file itself are
// owned by this user or the system's administrator, and no one else may write them. A symbolic link
// on the way is not followed; one at the end (a package's link into the build) is judged by what it
// points to.
//
//     if (auto problem = platform::untrustedPathProblem("/Library/PreferenceBundles/x.bundle/x"))
//         refuse(*problem);

#include "ReadResult.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// nullopt when trusted, else what is wrong ("… is owned by another user (1001)"). With `mayBeMissing`
// the path need exist only as far as it does (what is missing, the caller creates).
std::optional<std::string> untrustedPathProblem(std::string_view devicePath, bool mayBeMissing = false);

// The bytes of a regular file inside the device root, reached through no symbolic link: not on the
// way and not at the end (only the root may be a link, one its owner made). A file of more than
// `maximumBytes` is refused by its size before any of it is read. Each folder is opened from the one
// before, so a link put in place meanwhile is not followed either. The failure says why, for a person
// to read: "/var/x.png is a symbolic link", "/var/x.png is 300.0 MB, more than the 16.0 MB allowed".
ReadResult<std::string> readFileThroughNoLink(std::string_view devicePath, size_t maximumBytes);

}
