#pragma once

// The device's own certificate authority and the certificates it signs, made with OpenSSL: the
// authority that `tamsio-device init` creates once per device root, the server certificate of the
// device's web service, and whatever certificates a test needs (another host, an expired one, another
// authority). Keys are ECDSA P-256, signatures SHA-256.
//
//     auto authority = device::makeCertificateAuthority("Test CA");
//     auto server = device::makeServerCertificate(*authority, { "api.tamsio.example", "127.0.0.1" });

#include <optional>
#include <string>
#include <vector>

namespace device {

struct CertificateAndKey {
    std::string certificatePEM;
    std::string privateKeyPEM;
};

// Seconds relative to now.
struct Validity {
    long notBefore { -3600 };
    long notAfter { 825L * 24 * 3600 };
};

// A self-signed authority certificate with its key; nullopt when OpenSSL fails.
std::optional<CertificateAndKey> makeCertificateAuthority(const std::string& commonName, Validity = {});

// A server certificate for `hostNames` (DNS names, or IPv4 addresses), signed by `authority`.
std::optional<CertificateAndKey> makeServerCertificate(
    const CertificateAndKey& authority, const std::vector<std::string>& hostNames, Validity = {});

// The DER bytes of a PEM certificate ("ca.cer" as the app bundle holds it); empty when it is none.
std::string derOfCertificate(const std::string& certificatePEM);

// Whether `certificatePEM` names exactly `hostNames` (in any order), was signed by `authority` and is
// still valid `marginSeconds` from now: a certificate that passes need not be made again.
bool certificateStillServes(const std::string& certificatePEM, const CertificateAndKey& authority,
    const std::vector<std::string>& hostNames, long marginSeconds);

}
