/*
 * Reads the certificate set that make-test-certificates wrote into the build's folder, once per
 * process.
 */
#include "TestCertificates.h"

#include <fstream>
#include <sstream>

namespace testing_support {

namespace {

    std::string contents(const std::filesystem::path& path)
    {
        // A missing file leaves the stream empty, so its text is "".
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

}

std::filesystem::path testCertificatesFolder() { return TAMSIO_TEST_CERTIFICATES_DIR; }

const TestCertificates& testCertificates()
{
    // A function-local static, so the files are read on the first call only.
    static const TestCertificates s_set = [] {
        TestCertificates set;
        for (const auto& file : kTestCertificateFiles) {
            (set.*file.member).certificatePEM = contents(testCertificatesFolder() / (std::string(file.name) + ".pem"));
            (set.*file.member).privateKeyPEM = contents(testCertificatesFolder() / (std::string(file.name) + ".key"));
        }
        return set;
    }();
    return s_set;
}

}
