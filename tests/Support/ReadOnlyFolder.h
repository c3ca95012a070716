#pragma once

// A folder and everything in it made read-only for the life of the object, also for the superuser
// (through the file system's immutable flag, as `chattr +i` sets it, where the test runs as root),
// and writable again when it goes. Tests of what the device's programs do when they cannot write:
//
//     testing_support::ReadOnlyFolder readOnly(root());
//     if (!readOnly)
//         GTEST_SKIP() << "no way to make a folder read-only here";

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::filesystem::path& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether a file can no longer be made in the folder.
    explicit operator bool() const { return !m_reason.empty(); }
    // The system's text for the failure a write meets there ("Permission denied", ...).
    const std::string& reason() const { return m_reason; }

private:
    void undo();

    struct Changed {
        std::filesystem::path path;
        bool immutable;
        std::filesystem::perms permissions;
    };
    std::vector<Changed> m_changed;
    std::string m_reason;
};

}
