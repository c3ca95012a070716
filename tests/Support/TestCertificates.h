#pragma once

// The tests' one set of certificates, made once per build tree into build/tests/certificates/ by
// make-test-certificates (a CMake step) with the device's own certificate code: making keys in every
// test process cost more than the tests. Every test that needs an authority or a server certificate
// takes it from here:
//
//     device::WebService service(testing_support::testCertificates().server);
//     pin(device::derOfCertificate(testing_support::testCertificates().authority.certificatePEM));

#include <CertificateAuthority.h>

#include <filesystem>

namespace testing_support {

// Every host name a test serves over HTTPS: the server certificates of the set name them all.
inline constexpr const char* kTestServedHosts[] = { "127.0.0.1", "localhost", "api.test.example", "www.faq.example",
    "api.tamsio.example", "www.tamsio.example", "support.tamsio.example" };
// A host no test serves: its certificate is the certificate of another host.
inline constexpr const char* kTestUnservedHost = "other.test.example";

struct TestCertificates {
    device::CertificateAndKey authority; // "Test CA"
    device::CertificateAndKey server; // the served hosts, signed by the authority
    device::CertificateAndKey otherHost; // the unserved host only, signed by the authority
    device::CertificateAndKey expired; // the served hosts, signed by the authority, expired
    device::CertificateAndKey otherAuthority; // "Other CA"
    device::CertificateAndKey foreign; // the served hosts, signed by the other authority
};

// The files of the set: NAME.pem (the certificate) and NAME.key (its private key).
struct TestCertificateFile {
    const char* name;
    device::CertificateAndKey TestCertificates::*member;
};
inline constexpr TestCertificateFile kTestCertificateFiles[]
    = { { "ca", &TestCertificates::authority }, { "server", &TestCertificates::server },
          { "other-host", &TestCertificates::otherHost }, { "expired", &TestCertificates::expired },
          { "other-ca", &TestCertificates::otherAuthority }, { "foreign", &TestCertificates::foreign } };

// The folder of the set's files.
std::filesystem::path testCertificatesFolder();
// The set, read once; a test finds an empty certificate where a file is missing.
const TestCertificates& testCertificates();

}
