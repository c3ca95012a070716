#pragma once

// A social-network request signed with a system account. Nothing goes out: performing a request
// appends it as one JSON line (service, method, url, parameters, account) to
// ".device/social-requests.jsonl" of the device root and answers, on the global queue, from
// ".device/device.plist": "network" false (default true) gives a transport error, otherwise the
// response carries "socialStatusCode" (default 200) and an empty JSON body.

#include <Accounts/ACAccount.h>
#include <Base/Value.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

inline constexpr const char* SLServiceTypeTwitter = "twitter";

enum class SLRequestMethod { GET = 0, POST = 1, DELETE = 2, PUT = 3 };

inline constexpr const char* SocialRequestLogPath = "/.device/social-requests.jsonl";

struct SLResponse {
    long statusCode { 0 };
    std::string body;
};

class SLRequest {
public:
    using Handler = std::function<void(const SLResponse&, std::optional<std::string> error)>;

    static std::shared_ptr<SLRequest> requestForServiceType(
        std::string serviceType, SLRequestMethod, std::string url, platform::Value parameters);

    const std::string& url() const { return m_url; }
    const platform::Value& parameters() const { return m_parameters; }
    std::shared_ptr<ACAccount> account() const { return m_account; }
    void setAccount(std::shared_ptr<ACAccount> account) { m_account = std::move(account); }

    void performRequestWithHandler(Handler);

private:
    std::string m_serviceType;
    SLRequestMethod m_method { SLRequestMethod::GET };
    std::string m_url;
    platform::Value m_parameters;
    std::shared_ptr<ACAccount> m_account;
};
