// Makes the tests' one certificate set (TestCertificates.h) in the folder given, with the device's own
// certificate code. A CMake step runs it once per build tree.

#include "Support/TestCertificates.h"

#include <fstream>
#include <iostream>
#include <optional>

using testing_support::TestCertificates;

namespace {

bool made(const std::optional<device::CertificateAndKey>& certificate, device::CertificateAndKey& into)
{
    if (!certificate)
        return false;
    into = *certificate;
    return true;
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make-test-certificates FOLDER\n";
        return 2;
    }
    // Valid for ten years from the build; the expired one ended the day before it.
    device::Validity valid { -3600, 10L * 365 * 24 * 3600 };
    device::Validity expired { -2 * 86400, -86400 };
    std::vector<std::string> served(
        std::begin(testing_support::kTestServedHosts), std::end(testing_support::kTestServedHosts));

    TestCertificates set;
    bool ok = made(device::makeCertificateAuthority("Test CA", valid), set.authority)
        && made(device::makeCertificateAuthority("Other CA", valid), set.otherAuthority)
        && made(device::makeServerCertificate(set.authority, served, valid), set.server)
        && made(
            device::makeServerCertificate(set.authority, { testing_support::kTestUnservedHost }, valid), set.otherHost)
        && made(device::makeServerCertificate(set.authority, served, expired), set.expired)
        && made(device::makeServerCertificate(set.otherAuthority, served, valid), set.foreign);
    if (!ok) {
        std::cerr << "make-test-certificates: OpenSSL could not make the set\n";
        return 1;
    }
    std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const auto& file : testing_support::kTestCertificateFiles) {
        std::ofstream certificate(folder / (std::string(file.name) + ".pem"));
        std::ofstream key(folder / (std::string(file.name) + ".key"));
        if (!(certificate << (set.*file.member).certificatePEM) || !(key << (set.*file.member).privateKeyPEM)) {
            std::cerr << "make-test-certificates: cannot write " << file.name << " in " << folder << "\n";
            return 1;
        }
    }
    return 0;
}
