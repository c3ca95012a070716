#pragma once

// The simulated device's network: its own certificate authority, the certificate of its web service,
// and the table through which its programs find the web service's host names (see
// Foundation/HTTPTransfer.h). `tamsio-device init` lays it out; `tamsio-device webservice` serves on it.
//
//   .device/ca/ca.pem, ca.key                the device's authority (made once, kept)
//   .device/webservice/server.pem, .key      the web service's certificate for the API hosts
//   .device/hosts.plist                      host name -> "127.0.0.1:PORT"
//   kPinnedCertificatePath (the app's ca.cer) the authority's certificate, the app's only pinned anchor
//   device.plist "extraTrustedCertificate"   the authority, trusted by the platform's URL session (the tweak)

#include "CertificateAuthority.h"

#include <PackageLayout.h>

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace device {

constexpr const char* kDeviceAuthorityCertificatePath = "/.device/ca/ca.pem";
constexpr const char* kDeviceAuthorityKeyPath = "/.device/ca/ca.key";
constexpr const char* kWebServiceCertificatePath = "/.device/webservice/server.pem";
constexpr const char* kWebServiceKeyPath = "/.device/webservice/server.key";
constexpr int kDefaultWebServicePort = 8443;

// The host names the web service answers for: the API hosts that the installed app and tweak are
// configured with, the app's feedback host (their defaults where the configuration has none), and the
// maker's web site that the app's help screen loads its FAQ from (the app's "FAQHost").
std::vector<std::string> webServiceHostNames();

// Makes what is missing or no longer serves (authority, server certificate), installs the pinned
// certificate in the app bundle and points the host names that have no entry at loopback.
bool layOutDeviceNetwork(std::ostream& log, std::ostream& errors);

// The web service's certificate and key as init left them; nullopt when missing.
std::optional<CertificateAndKey> webServiceCertificate();

// Points every name at 127.0.0.1:`port` in the device's host table.
bool pointHostNamesAt(const std::vector<std::string>& names, int port);

// The port the device's table gives for `name`, if any.
std::optional<int> portOfHostName(const std::string& name);

}
