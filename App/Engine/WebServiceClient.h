#pragma once

// The conventions that every request of the app to the maker's web service follows: a new HTTP
// client per request, whole-certificate pinning to the app bundle's "ca.cer" as the only anchor
// (host names checked, invalid certificates refused), a 30 s time-out, and JSON answers labelled
// "text/html", so that any other content type is a failure. Success and failure arrive on the main
// queue; the requests of the app drop every failure without a trace and try again when next due.
//
//     auto client = makeWebServiceClient();
//     client->POST(webServiceAddress(EncodedSettingsPath), { { "key", webServiceSetting(AccessKey1) } },
//         nullptr, [](const platform::Value& answer) { ... }, nullptr);
//
// A request with other rules (the feedback's own host, its raw answer) starts from this client and
// changes what differs.

#include <HTTPClient/HTTPClient.h>

#include <memory>
#include <string>

// The request time-out of the app's web requests, in seconds.
inline constexpr double WebServiceTimeout = 30;

// A client for the base address given (encoded, as the app keeps it), the configured API host's by default.
std::shared_ptr<HTTPClient> makeWebServiceClient(const std::string& encodedBaseAddress = {});

// The full address of an endpoint: the configured base address and the path, both kept base64-encoded.
std::string webServiceAddress(const char* encodedPath);
