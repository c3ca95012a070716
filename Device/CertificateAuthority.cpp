/*
 * Uses OpenSSL to make a self-signed P-256 certificate authority and server certificates signed by
 * it, both returned as PEM text. It also checks whether an existing server certificate can still
 * serve. Both makers build an unsigned certificate with newCertificate, add extensions through
 * addExtension, and sign and serialize through finish. Server certificates get their issuer from
 * the authority's PEM, parsed by readCertificate and readKey. Owned wraps each OpenSSL object so
 * that every return path frees it.
 */
#include "CertificateAuthority.h"

#include <algorithm>
#include <arpa/inet.h>
#include <memory>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace device {

namespace {

    // One deleter per OpenSSL type, chosen by overload, so that Owned<T> works for each of these
    // types.
    struct Free {
        void operator()(X509* p) const { X509_free(p); }
        void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
        void operator()(BIO* p) const { BIO_free(p); }
        void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
        void operator()(GENERAL_NAMES* p) const { GENERAL_NAMES_free(p); }
    };
    template <typename T> using Owned = std::unique_ptr<T, Free>;

    // The memory BIO reads the string's own buffer without copying it, so the string must outlive
    // the BIO. Each caller keeps it alive for the BIO's whole scope.
    Owned<BIO> memoryOf(const std::string& text) { return Owned<BIO>(BIO_new_mem_buf(text.data(), int(text.size()))); }

    std::string textOf(BIO* bio)
    {
        char* data = nullptr;
        // The memory data is not NUL-terminated; the length returned here bounds the copy.
        long length = BIO_get_mem_data(bio, &data);
        return std::string(data, size_t(length));
    }

    Owned<X509> readCertificate(const std::string& pem)
    {
        auto bio = memoryOf(pem);
        return Owned<X509>(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    }

    Owned<EVP_PKEY> readKey(const std::string& pem)
    {
        auto bio = memoryOf(pem);
        return Owned<EVP_PKEY>(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    }

    // Picks IP: rather than DNS: for a subject alternative name; only dotted IPv4 text counts as
    // an address.
    bool isIPv4Address(const std::string& name)
    {
        unsigned char buffer[4];
        return ::inet_pton(AF_INET, name.c_str(), buffer) == 1;
    }

    // The context names the issuer and the subject, so that extensions such as the key identifiers
    // can be derived from them. A self-signed certificate passes itself as both. The -1 appends
    // the extension at the end.
    bool addExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
    {
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
        Owned<X509_EXTENSION> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
        return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
    }

    // A certificate with its serial, validity, subject and key, not yet signed.
    Owned<X509> newCertificate(EVP_PKEY* key, const std::string& commonName, const Validity& validity)
    {
        Owned<X509> certificate(X509_new());
        // The value 2 means X.509 version 3, which is needed to carry extensions.
        X509_set_version(certificate.get(), 2);
        unsigned char serial[16];
        RAND_bytes(serial, sizeof serial);
        // Clearing the top bit keeps the 128-bit serial positive in its DER integer encoding.
        serial[0] &= 0x7F;
        BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
        BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
        BN_free(number);
        // Both validity bounds are offsets in seconds from the current time.
        X509_gmtime_adj(X509_getm_notBefore(certificate.get()), validity.notBefore);
        X509_gmtime_adj(X509_getm_notAfter(certificate.get()), validity.notAfter);
        X509_NAME* name = X509_get_subject_name(certificate.get());
        X509_NAME_add_entry_by_txt(
            name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Tamsio simulated device"), -1, -1, 0);
        X509_NAME_add_entry_by_txt(
            name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
        X509_set_pubkey(certificate.get(), key);
        return certificate;
    }

    std::optional<CertificateAndKey> finish(X509* certificate, EVP_PKEY* key, EVP_PKEY* signingKey)
    {
        // SHA-256 with the signing key: the certificate's own key for the authority, and the
        // issuer's key for a server certificate.
        if (X509_sign(certificate, signingKey, EVP_sha256()) <= 0)
            return std::nullopt;
        Owned<BIO> certificateText(BIO_new(BIO_s_mem()));
        Owned<BIO> keyText(BIO_new(BIO_s_mem()));
        // The private key is written without a cipher or passphrase.
        if (!PEM_write_bio_X509(certificateText.get(), certificate)
            || !PEM_write_bio_PrivateKey(keyText.get(), key, nullptr, nullptr, 0, nullptr, nullptr))
            return std::nullopt;
        return CertificateAndKey { textOf(certificateText.get()), textOf(keyText.get()) };
    }

    // Collects DNS names and 4-byte IP addresses from subjectAltName, as the same text form
    // makeServerCertificate was given. Other name types are skipped, so certificateStillServes can
    // compare the two lists directly.
    std::vector<std::string> namesOf(X509* certificate)
    {
        std::vector<std::string> names;
        Owned<GENERAL_NAMES> all(
            static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)));
        if (!all)
            return names;
        for (int i = 0; i < sk_GENERAL_NAME_num(all.get()); ++i) {
            GENERAL_NAME* name = sk_GENERAL_NAME_value(all.get(), i);
            if (name->type == GEN_DNS) {
                auto* text = name->d.dNSName;
                names.emplace_back(
                    reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)), size_t(ASN1_STRING_length(text)));
            } else if (name->type == GEN_IPADD && ASN1_STRING_length(name->d.iPAddress) == 4) {
                char text[INET_ADDRSTRLEN];
                ::inet_ntop(AF_INET, ASN1_STRING_get0_data(name->d.iPAddress), text, sizeof text);
                names.emplace_back(text);
            }
        }
        return names;
    }

}

std::optional<CertificateAndKey> makeCertificateAuthority(const std::string& commonName, Validity validity)
{
    // Self-signed: the issuer name equals the subject, the extensions are derived with the
    // certificate as its own issuer, and its own key signs it.
    Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
    if (!key)
        return std::nullopt;
    auto certificate = newCertificate(key.get(), commonName, validity);
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(certificate.get()));
    if (!addExtension(certificate.get(), certificate.get(), NID_basic_constraints, "critical,CA:TRUE")
        || !addExtension(certificate.get(), certificate.get(), NID_key_usage, "critical,keyCertSign,cRLSign")
        || !addExtension(certificate.get(), certificate.get(), NID_subject_key_identifier, "hash"))
        return std::nullopt;
    return finish(certificate.get(), key.get(), key.get());
}

std::optional<CertificateAndKey> makeServerCertificate(
    const CertificateAndKey& authority, const std::vector<std::string>& hostNames, Validity validity)
{
    auto issuer = readCertificate(authority.certificatePEM);
    auto issuerKey = readKey(authority.privateKeyPEM);
    Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
    // An empty host list is refused, because the first name becomes the common name.
    if (!issuer || !issuerKey || !key || hostNames.empty())
        return std::nullopt;
    auto certificate = newCertificate(key.get(), hostNames.front(), validity);
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(issuer.get()));
    std::string alternativeNames;
    for (const auto& name : hostNames) {
        if (!alternativeNames.empty())
            alternativeNames += ",";
        alternativeNames += (isIPv4Address(name) ? "IP:" : "DNS:") + name;
    }
    if (!addExtension(certificate.get(), issuer.get(), NID_basic_constraints, "critical,CA:FALSE")
        || !addExtension(certificate.get(), issuer.get(), NID_key_usage, "critical,digitalSignature")
        || !addExtension(certificate.get(), issuer.get(), NID_ext_key_usage, "serverAuth")
        || !addExtension(certificate.get(), issuer.get(), NID_subject_alt_name, alternativeNames)
        || !addExtension(certificate.get(), issuer.get(), NID_authority_key_identifier, "keyid:always"))
        return std::nullopt;
    return finish(certificate.get(), key.get(), issuerKey.get());
}

// Returns the certificate's DER bytes in a string, or an empty string when the PEM does not parse.
// i2d_X509 allocates the buffer, which is freed after the copy.
std::string derOfCertificate(const std::string& certificatePEM)
{
    auto certificate = readCertificate(certificatePEM);
    if (!certificate)
        return {};
    unsigned char* bytes = nullptr;
    int length = i2d_X509(certificate.get(), &bytes);
    if (length <= 0)
        return {};
    std::string der(reinterpret_cast<const char*>(bytes), size_t(length));
    OPENSSL_free(bytes);
    return der;
}

// True only when the certificate parses, its signature verifies with the authority's public key,
// it stays valid for at least marginSeconds more, and it names exactly the requested hosts.
bool certificateStillServes(const std::string& certificatePEM, const CertificateAndKey& authority,
    const std::vector<std::string>& hostNames, long marginSeconds)
{
    auto certificate = readCertificate(certificatePEM);
    auto issuer = readCertificate(authority.certificatePEM);
    if (!certificate || !issuer)
        return false;
    EVP_PKEY* issuerKey = X509_get0_pubkey(issuer.get());
    if (!issuerKey || X509_verify(certificate.get(), issuerKey) != 1)
        return false;
    time_t later = time(nullptr) + marginSeconds;
    // X509_cmp_time gives 0 or less when notAfter is at or before now plus the margin, or when the
    // time cannot be compared; either way the certificate is refused.
    if (X509_cmp_time(X509_get0_notAfter(certificate.get()), &later) <= 0)
        return false;
    auto names = namesOf(certificate.get());
    auto wanted = hostNames;
    std::sort(names.begin(), names.end());
    std::sort(wanted.begin(), wanted.end());
    // Order and duplicates in the request are ignored: {b, a, a} matches a certificate naming a
    // and b. An extra or a missing name fails the match.
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    return names == wanted;
}

}
