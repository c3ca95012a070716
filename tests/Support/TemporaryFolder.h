#pragma once

// A fresh folder of the test's own under the temporary folder (TMPDIR), removed with everything in it
// when the object goes. The test environment's device root is one; so is any other folder a test
// needs beside it (a working folder, a copy of the sources, a second device).

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace testing_support {

class TemporaryFolder {
public:
    // `name` starts the folder's name, so that a folder left by a killed test says whose it was.
    explicit TemporaryFolder(const std::string& name = "tamsio-test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Empty when no folder could be made.
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

}
