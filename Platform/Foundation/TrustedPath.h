#pragma once

// Whether the device's files at a path may be trusted with running code, as strict-mode SSH trusts a
// key file: every folder from the device root down to it (the root included) and the file itself are
// owned by this user or the system's administrator, and no one else may write them. A symbolic link
// on the way is not followed; one at the end (a package's link into the build) is judged by what it
// points to.
//
//     if (auto problem = platform::untrustedPathProblem("/Library/PreferenceBundles/x.bundle/x"))
//         refuse(*problem);

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// nullopt when trusted, else what is wrong ("… is owned by another user (1001)"). With `mayBeMissing`
// the path need exist only as far as it does (what is missing, the caller creates).
std::optional<std::string> untrustedPathProblem(std::string_view devicePath, bool mayBeMissing = false);

}
