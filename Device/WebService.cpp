#include "WebService.h"

#include <Base/Clock.h>
#include <Base/FileSystem.h>
#include <Base/Json.h>
#include <Base/PropertyList.h>
#include <CommandLoop/TextWidth.h>
#include <Foundation/Format.h>
#include <Foundation/NSDataBase64.h>
#include <PackageLayout.h>
#include <UIKit/UIImagePickerController.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace device {

// Every feedback the app can send fits: each byte of the picture takes 4/3 characters of base64, lines
// of 64 add two, and form encoding makes at most three bytes of a character.
static_assert(kWebServiceMaximumBodyLength
    >= 3 * (UIImagePickerController::maximumPictureBytes / 3 + 1) * 4 * 66 / 64 + (size_t(1) << 20));

namespace {

    WebServiceAnswer jsonAnswer(const char* json) { return WebServiceAnswer { 200, "text/html", json }; }

    // The remote settings: one full-screen advertisement in five page appearances.
    constexpr const char* kRemoteSettings = R"({"interstitialLimit": 20, "be71261b0b6315ce0d838beabf9f601f": 1})";

    // Design capacities (mAh) and rated hours of the models the maker's tables know best; a model
    // missing here gets the app's defaults once the app has stored these tables.
    constexpr const char* kDeviceTables = R"({
        "capacity": {
            "iPhone8,1": 1715, "iPhone8,2": 2750, "iPhone8,4": 1624,
            "iPhone9,1": 1960, "iPhone9,3": 1960, "iPhone9,2": 2900, "iPhone9,4": 2900,
            "iPhone10,1": 1821, "iPhone10,4": 1821, "iPhone10,2": 2691, "iPhone10,5": 2691,
            "iPhone10,3": 2716, "iPhone10,6": 2716, "iPhone11,2": 2658, "iPhone11,4": 3174,
            "iPhone11,6": 3174, "iPhone11,8": 2942
        },
        "runtime": {
            "iPhone8,1": {"gsmTalkTime": "0", "umtsTalkTime": "14", "umtsBrowsing": "10", "lteBrowsing": "10",
                "wifiBrowsing": "11", "video": "11", "audio": "50", "standby": "240"},
            "iPhone8,2": {"gsmTalkTime": "0", "umtsTalkTime": "24", "umtsBrowsing": "12", "lteBrowsing": "12",
                "wifiBrowsing": "12", "video": "14", "audio": "80", "standby": "384"},
            "iPhone8,4": {"gsmTalkTime": "0", "umtsTalkTime": "14", "umtsBrowsing": "12", "lteBrowsing": "13",
                "wifiBrowsing": "13", "video": "13", "audio": "50", "standby": "240"},
            "iPhone9,1": {"gsmTalkTime": "0", "umtsTalkTime": "14", "umtsBrowsing": "12", "lteBrowsing": "12",
                "wifiBrowsing": "14", "video": "13", "audio": "40", "standby": "240"},
            "iPhone9,3": {"gsmTalkTime": "0", "umtsTalkTime": "14", "umtsBrowsing": "12", "lteBrowsing": "12",
                "wifiBrowsing": "14", "video": "13", "audio": "40", "standby": "240"},
            "iPhone9,2": {"gsmTalkTime": "0", "umtsTalkTime": "21", "umtsBrowsing": "13", "lteBrowsing": "12",
                "wifiBrowsing": "15", "video": "14", "audio": "60", "standby": "384"},
            "iPhone9,4": {"gsmTalkTime": "0", "umtsTalkTime": "21", "umtsBrowsing": "13", "lteBrowsing": "12",
                "wifiBrowsing": "15", "video": "14", "audio": "60", "standby": "384"},
            "iPhone10,1": {"gsmTalkTime": "0", "umtsTalkTime": "14", "umtsBrowsing": "12", "lteBrowsing": "12",
                "wifiBrowsing": "12", "video": "13", "audio": "40", "standby": "240"},
            "iPhone10,4": {"gsmTalkTime": "0", "umtsTalkTime": "14", "umtsBrowsing": "12", "lteBrowsing": "12",
                "wifiBrowsing": "12", "video": "13", "audio": "40", "standby": "240"},
            "iPhone10,2": {"gsmTalkTime": "0", "umtsTalkTime": "21", "umtsBrowsing": "13", "lteBrowsing": "13",
                "wifiBrowsing": "13", "video": "14", "audio": "60", "standby": "384"},
            "iPhone10,5": {"gsmTalkTime": "0", "umtsTalkTime": "21", "umtsBrowsing": "13", "lteBrowsing": "13",
                "wifiBrowsing": "13", "video": "14", "audio": "60", "standby": "384"},
            "iPhone10,3": {"gsmTalkTime": "0", "umtsTalkTime": "21", "umtsBrowsing": "12", "lteBrowsing": "12",
                "wifiBrowsing": "12", "video": "13", "audio": "60", "standby": "240"},
            "iPhone10,6": {"gsmTalkTime": "0", "umtsTalkTime": "21", "umtsBrowsing": "12", "lteBrowsing": "12",
                "wifiBrowsing": "12", "video": "13", "audio": "60", "standby": "240"},
            "iPhone11,2": {"gsmTalkTime": "0", "umtsTalkTime": "20", "umtsBrowsing": "12", "lteBrowsing": "12",
                "wifiBrowsing": "12", "video": "14", "audio": "60", "standby": "240"},
            "iPhone11,4": {"gsmTalkTime": "0", "umtsTalkTime": "25", "umtsBrowsing": "13", "lteBrowsing": "13",
                "wifiBrowsing": "13", "video": "15", "audio": "65", "standby": "384"},
            "iPhone11,6": {"gsmTalkTime": "0", "umtsTalkTime": "25", "umtsBrowsing": "13", "lteBrowsing": "13",
                "wifiBrowsing": "13", "video": "15", "audio": "65", "standby": "384"},
            "iPhone11,8": {"gsmTalkTime": "0", "umtsTalkTime": "25", "umtsBrowsing": "15", "lteBrowsing": "15",
                "wifiBrowsing": "15", "video": "16", "audio": "65", "standby": "384"}
        }
    })";

    // The maker's FAQ for the help screen: one page of questions and a few answer pages, linked both
    // ways.
    WebServiceAnswer htmlPage(const char* title, const char* body)
    {
        return WebServiceAnswer { 200, "text/html; charset=utf-8",
            std::string("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + title
                + "</title><style>body{font-family:sans-serif}</style></head>\n<body>\n" + body
                + "\n</body></html>\n" };
    }

    constexpr const char* kFAQBody = R"(<h1>Tamsio FAQ</h1>
<p>Answers to the questions we are asked most. Tap a question to read its answer.</p>
<ul>
<li><a href="faq/health.html">What does the battery health mean?</a></li>
<li><a href="faq/runtimes.html">How are the remaining times worked out?</a></li>
<li><a href="faq/statusbar.html">How do I choose what the status bar shows?</a></li>
</ul>
<p>Still stuck? Write to us from the app's Feedback screen.</p>)";

    constexpr const char* kHealthBody = R"(<h1>What does the battery health mean?</h1>
<p>The health is the battery's full-charge capacity in percent of the capacity it was designed with.
A new battery shows close to 100&nbsp;%; every charge cycle wears it a little.</p>
<p>Below 80&nbsp;% most phones feel the difference: consider a new battery.</p>
<p><a href="../faq.html">Back to the FAQ</a></p>)";

    constexpr const char* kRuntimesBody = R"(<h1>How are the remaining times worked out?</h1>
<p>Tamsio takes the maker's rated hours for your model, scales them by the battery's health and by the
charge that is left.</p>
<p><a href="../faq.html">Back to the FAQ</a></p>)";

    constexpr const char* kStatusBarBody = R"(<h1>How do I choose what the status bar shows?</h1>
<p>Open the Settings app, then Tamsio, and pick up to two items: percentage, charge, temperature, time
left or current.</p>
<p><a href="../faq.html">Back to the FAQ</a></p>)";

    // The remote messages: none, until the answers file serves some.
    constexpr const char* kRemoteMessages = R"({"releae": []})";

    // A value of the installed app's "WebService" configuration, else the app's own default: the
    // service and the app must agree on field names and the signature's constant.
    std::string appWebServiceSetting(const char* name, const char* defaultValue)
    {
        auto info = platform::readDictionary(kAppInfoPath);
        const platform::Value* value = info ? (*info)["WebService"].find(name) : nullptr;
        return value && value->isString() && !value->stringValue().empty() ? value->stringValue() : defaultValue;
    }

    // A digest taken a piece at a time.
    class Digest {
    public:
        explicit Digest(const EVP_MD* kind)
            : m_context(EVP_MD_CTX_new())
        {
            EVP_DigestInit_ex(m_context, kind, nullptr);
        }
        ~Digest() { EVP_MD_CTX_free(m_context); }
        Digest(const Digest&) = delete;
        Digest& operator=(const Digest&) = delete;
        void add(std::string_view bytes) { EVP_DigestUpdate(m_context, bytes.data(), bytes.size()); }
        // In lowercase hexadecimal digits.
        std::string hex()
        {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned length = 0;
            EVP_DigestFinal_ex(m_context, digest, &length);
            std::string text;
            for (unsigned i = 0; i < length; ++i)
                text += platform::stringWithFormat("%02x", digest[i]);
            return text;
        }

    private:
        EVP_MD_CTX* m_context;
    };

    std::string digestHex(const EVP_MD* kind, std::string_view text)
    {
        Digest digest(kind);
        digest.add(text);
        return digest.hex();
    }

    std::string md5Hex(std::string_view text) { return digestHex(EVP_md5(), text); }

    std::optional<std::string_view> field(const WebServiceFields& fields, const std::string& name)
    {
        for (const auto& [key, value] : fields) {
            if (key == name)
                return value;
        }
        return std::nullopt;
    }

    // A feedback is taken when all thirteen fields came and the signature matches the one made from
    // the system version, the e-mail address, the time stamp and the constant the app is built with.
    WebServiceAnswer feedbackAnswer(const WebServiceFields& fields)
    {
        static constexpr std::pair<const char*, const char*> kFields[] = {
            { "FeedbackAppNameParameter", "f2db820a9bbcaf203a039892bd08db94" },
            { "FeedbackAppVersionParameter", "ef1d3b0e01f819e8ecd23cbbb1963eba" },
            { "FeedbackSystemVersionParameter", "b91fa789963f8a5e82ec0b4e976a4acf" },
            { "FeedbackSerialHashParameter", "ee93bf2fbe96d9b778d9c363ef134a5c" },
            { "FeedbackLocaleParameter", "b537bf58a8a6474b508e9bddcf34226e" },
            { "FeedbackModelParameter", "b0208a0718eb72fc304d0e940c9e7e9e" },
            { "FeedbackEmailParameter", "b2da5963390935dc6b5871c74e0691f4" },
            { "FeedbackMessageParameter", "e36874f7f793748b822f56e0f64be8a8" },
            { "FeedbackNameParameter", "ce7fd2eb5a63826a48c0d0b5d7e1252d" },
            { "FeedbackSendCopyParameter", "d95c4a2fdbca4a813bc87d0129f18df3" },
            { "FeedbackScreenshotParameter", "ca7eabda727c7d18883173e9578c5b8b" },
            { "FeedbackTimestampParameter", "e48f3a19b268dc29188693e237d9d132" },
            { "FeedbackSignatureParameter", "ce572697acfc3fee6e83e31b4b40e849" },
        };
        std::vector<std::string_view> values;
        for (const auto& [name, defaultName] : kFields) {
            auto value = field(fields, appWebServiceSetting(name, defaultName));
            if (!value)
                return WebServiceAnswer { 200, "text/html", std::string("missing field ") + name };
            values.push_back(*value);
        }
        std::string_view systemVersion = values[2];
        std::string email(values[6]);
        std::string timestamp(values[11]);
        std::string_view signature = values[12];
        std::string constant = appWebServiceSetting("FeedbackSignatureKey", "5f3c8a1e9b2d4f60a7c1e3b5d9f28a4c");
        std::string expected = md5Hex(platform::base64EncodedString(systemVersion) + constant
            + platform::base64EncodedString(md5Hex(email)) + platform::base64EncodedString(md5Hex(timestamp)));
        if (signature != expected)
            return WebServiceAnswer { 200, "text/html", "signature mismatch" };
        return WebServiceAnswer { 200, "text/html", "success" };
    }

    std::string timestamp()
    {
        time_t seconds = time_t(platform::now());
        struct tm utc;
        gmtime_r(&seconds, &utc);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
        return text;
    }

    const WebServiceEndpoint* endpointAt(const std::string& path)
    {
        for (const auto& endpoint : webServiceEndpoints()) {
            if (endpoint.path == path)
                return &endpoint;
        }
        return nullptr;
    }

    // The answers file's status for an endpoint, when it is one a client can take for an answer: a
    // whole number from 200 to 599. Anything else would go out as an invalid status line (or, as 1xx, as
    // no answer at all).
    std::optional<long> answerStatus(const platform::Value& status)
    {
        double number = status.isInteger() || status.isReal() ? status.doubleValue() : 0;
        if (number < 200 || number > 599 || number != double(long(number)))
            return std::nullopt;
        return long(number);
    }

    constexpr const char* kNoHTTPStatus = "no HTTP status (a number from 200 to 599)";

    // The status the answers file gives `path` when the service cannot send it ("\"/path\" the status
    // 0"); empty when it can.
    std::string refusedStatus(const std::string& path, const platform::Value& configured)
    {
        const auto* status = configured.isDictionary() ? configured.find("status") : nullptr;
        if (!status || answerStatus(*status))
            return {};
        std::string shown = status->isString() ? "\"" + status->stringValue() + "\"" : status->description();
        if (shown.size() > 64)
            shown = shown.substr(0, 64) + "...";
        return "\"" + path + "\" the status " + shown;
    }

    // The answers file's changes to `answer`: status, content type, and a body as text or as JSON. An
    // entry whose status cannot be served answers 500, saying why.
    void applyConfiguredAnswer(const std::string& path, const platform::Value& configured, WebServiceAnswer& answer)
    {
        if (!configured.isDictionary())
            return;
        if (std::string refused = refusedStatus(path, configured); !refused.empty()) {
            answer = WebServiceAnswer { 500, "text/plain",
                "the service's answers file gives " + refused + ": " + kNoHTTPStatus };
            return;
        }
        if (const auto* status = configured.find("status"))
            answer.status = *answerStatus(*status);
        if (const auto* type = configured.find("contentType"); type && type->isString())
            answer.contentType = type->stringValue();
        if (const auto* json = configured.find("json"))
            answer.body = platform::toJson(*json);
        else if (const auto* body = configured.find("body"); body && body->isString())
            answer.body = body->stringValue();
    }

    std::mutex& logLock()
    {
        static auto* s_lock = new std::mutex;
        return *s_lock;
    }

    void appendLineToLog(const nlohmann::ordered_json& line)
    {
        // Replacement keeps a line valid JSON whatever bytes a client sent.
        std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
        std::lock_guard guard(logLock());
        platform::createDirectories("/.device");
        // A log that this line would take over its size starts anew; the previous one is kept.
        std::error_code error;
        auto log = platform::hostPath(kWebServiceLogPath);
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(log, error))
            && std::filesystem::file_size(log, error) + text.size() > kWebServiceLogLength && !error)
            std::filesystem::rename(log, platform::hostPath(kWebServicePreviousLogPath), error);
        platform::appendToLog(kWebServiceLogPath, text, 0600);
    }

    // A name or a value as the log keeps it: as it is while short, else its start and its length.
    std::string loggedText(std::string_view text)
    {
        if (text.size() <= kWebServiceLoggedValueLength)
            return std::string(text);
        return std::string(text.substr(0, 64)) + "... (" + std::to_string(text.size()) + " bytes)";
    }

    nlohmann::ordered_json jsonOfLongValue(const WebServiceLongValue& value)
    {
        nlohmann::ordered_json json;
        json["length"] = value.length;
        json["sha256"] = value.sha256;
        if (!value.pictureType.empty()) {
            json["picture"] = { { "type", value.pictureType }, { "length", value.pictureLength },
                { "sha256", value.pictureSHA256 } };
        }
        return json;
    }

    void appendToLog(const WebServiceRequest& request)
    {
        nlohmann::ordered_json line;
        line["time"] = timestamp();
        line["method"] = request.method;
        line["host"] = request.host;
        line["path"] = request.path;
        line["contentType"] = request.contentType;
        line["bodyLength"] = request.bodyLength;
        auto fields = nlohmann::ordered_json::object();
        for (const auto& [name, value] : request.fields) {
            auto longValue = request.longValues.find(name);
            if (longValue != request.longValues.end())
                fields[name] = jsonOfLongValue(longValue->second);
            else
                fields[name] = value;
        }
        line["fields"] = fields;
        line["status"] = request.status;
        if (!request.reason.empty())
            line["reason"] = request.reason;
        appendLineToLog(line);
    }

    void logDroppedConnection(const std::string& client, const std::string& reason)
    {
        nlohmann::ordered_json line;
        line["time"] = timestamp();
        line["client"] = client;
        line["problem"] = reason;
        appendLineToLog(line);
    }

    // A problem with the answers file changes no other answer; whoever wrote the file hears of it on the
    // service's standard error and in its log, once for each state of the file.
    void reportAnswersFileProblem(const std::string& problem)
    {
        static auto* s_lock = new std::mutex;
        static auto* s_reported = new std::optional<std::pair<std::optional<platform::FileStamp>, std::string>>;
        std::lock_guard guard(*s_lock);
        if (problem.empty()) {
            s_reported->reset();
            return;
        }
        std::pair state { platform::fileStamp(kWebServiceAnswersPath), problem };
        if (*s_reported == state)
            return;
        *s_reported = state;
        std::string path = platform::hostPath(kWebServiceAnswersPath).string();
        // The file's own texts (a status given as text) may hold anything.
        std::cerr << "web service: the answers file " << platform::terminalSafeText(path) << " "
                  << platform::terminalSafeText(problem) << "\n";
        nlohmann::ordered_json line;
        line["time"] = timestamp();
        line["answersFile"] = path;
        line["problem"] = problem;
        appendLineToLog(line);
    }

    // The answers file as read now, its problems reported.
    platform::ReadResult<platform::Value> loadAnswersFile()
    {
        auto answers = platform::readDictionary(kWebServiceAnswersPath);
        std::string problems;
        if (!answers && !answers.isMissing())
            problems = "cannot be read (" + answers.error() + "); every endpoint gives its default answer";
        if (answers && answers->dictionary()) {
            size_t refusedCount = 0;
            for (const auto& [path, configured] : *answers->dictionary()) {
                if (std::string refused = refusedStatus(path, configured); !refused.empty())
                    problems += (refusedCount++ ? ", " : "gives ") + refused;
            }
            if (refusedCount) {
                problems += std::string(": ") + kNoHTTPStatus + ", so "
                    + (refusedCount == 1 ? "that endpoint answers" : "those endpoints answer") + " 500";
            }
        }
        reportAnswersFileProblem(problems);
        return answers;
    }

    std::string bodyTooLong(uint64_t length, size_t limit)
    {
        return "the body of " + (length ? std::to_string(length) + " bytes" : std::string("this request"))
            + " is over the service's limit of " + std::to_string(limit) + " bytes";
    }

    uint64_t contentLength(const httplib::Request& request)
    {
        std::string text = request.get_header_value("Content-Length");
        if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        return std::stoull(text);
    }

    // Why the HTTP library answered a request itself, before the service's handler saw it.
    std::string refusalReason(const httplib::Request& request, const httplib::Response& response, size_t limit)
    {
        switch (response.status) {
        case 400:
            return "the request cannot be read";
        case 413:
            // A form the service's own reader never saw (a GET's) meets the library's compiled limit.
            if (uint64_t length = contentLength(request); length > 0 && length <= limit)
                return "the form body of " + std::to_string(length) + " bytes is over the HTTP library's limit of "
                    + std::to_string(CPPHTTPLIB_FORM_URL_ENCODED_PAYLOAD_MAX_LENGTH) + " bytes";
            return bodyTooLong(contentLength(request), limit);
        case 414:
            return "the request's address is too long";
        case 500:
            return "the service failed while answering";
        default:
            return "refused by the HTTP library with status " + std::to_string(response.status);
        }
    }

}

const std::vector<WebServiceEndpoint>& webServiceEndpoints()
{
    // ---- The endpoints, one entry each. ----
    static const std::vector<WebServiceEndpoint> s_endpoints {
        { "/tamsio/V1/getSettings.php", "remote settings", [](auto&) { return jsonAnswer(kRemoteSettings); } },
        { "/tamsio/V1/getDevices.php", "device tables", [](auto&) { return jsonAnswer(kDeviceTables); } },
        { "/statistics/V2/updateBatteryData.php", "battery statistics", [](auto&) { return jsonAnswer(""); } },
        { "/duvivodaraz/V1/updateBuildingTable.php", "the tweak's power-source upload",
            [](auto&) { return jsonAnswer(""); } },
        { "/tamsio/faq.html", "the help screen's FAQ page", [](auto&) { return htmlPage("Tamsio FAQ", kFAQBody); },
            "GET" },
        { "/tamsio/faq/health.html", "an FAQ answer: battery health",
            [](auto&) { return htmlPage("Battery health", kHealthBody); }, "GET" },
        { "/tamsio/faq/runtimes.html", "an FAQ answer: remaining times",
            [](auto&) { return htmlPage("Remaining times", kRuntimesBody); }, "GET" },
        { "/tamsio/faq/statusbar.html", "an FAQ answer: the status bar",
            [](auto&) { return htmlPage("The status bar", kStatusBarBody); }, "GET" },

        { "/tamsio/V1/getNotifications.php", "remote messages", [](auto&) { return jsonAnswer(kRemoteMessages); } },
        { "/tamsio/V1/sendSupportMail.php", "feedback (the signature checked)", feedbackAnswer },
    };
    return s_endpoints;
}

WebServiceAnswer answerWebServiceRequest(
    const std::string& method, const std::string& path, const WebServiceFields& fields)
{
    const WebServiceEndpoint* endpoint = endpointAt(path);
    if (!endpoint)
        return WebServiceAnswer { 404, "text/html", "no such endpoint" };
    if (method != endpoint->method)
        return WebServiceAnswer { 405, "text/html", endpoint->method + " only" };
    WebServiceAnswer answer = endpoint->defaultAnswer(fields);
    if (auto configured = loadAnswersFile())
        applyConfiguredAnswer(path, (*configured)[path], answer);
    return answer;
}

std::string webServiceRefusal(const std::string& method, const std::string& path)
{
    const WebServiceEndpoint* endpoint = endpointAt(path);
    if (!endpoint)
        return "no endpoint has this path";
    if (method != endpoint->method)
        return "the endpoint takes " + endpoint->method + " only";
    return {};
}

std::vector<WebServiceRequest> loggedWebServiceRequests()
{
    std::vector<WebServiceRequest> requests;
    for (auto path : { kWebServicePreviousLogPath, kWebServiceLogPath }) {
        std::ifstream log(platform::hostPath(path));
        std::string line;
        while (std::getline(log, line)) {
            auto json = nlohmann::json::parse(line, nullptr, false);
            if (!json.is_object() || !json["path"].is_string())
                continue;
            WebServiceRequest request;
            request.method = json.value("method", "");
            request.host = json.value("host", "");
            request.path = json.value("path", "");
            request.contentType = json.value("contentType", "");
            request.bodyLength = json.value("bodyLength", uint64_t(0));
            request.status = json.value("status", 0L);
            request.reason = json.value("reason", "");
            if (json["fields"].is_object()) {
                for (auto& [name, value] : json["fields"].items()) {
                    request.fields.emplace_back(name, value.is_string() ? value.get<std::string>() : "");
                    if (!value.is_object())
                        continue;
                    WebServiceLongValue& described = request.longValues[name];
                    described.length = value.value("length", uint64_t(0));
                    described.sha256 = value.value("sha256", "");
                    if (value["picture"].is_object()) {
                        described.pictureType = value["picture"].value("type", "");
                        described.pictureLength = value["picture"].value("length", uint64_t(0));
                        described.pictureSHA256 = value["picture"].value("sha256", "");
                    }
                }
            }
            requests.push_back(std::move(request));
        }
    }
    return requests;
}

namespace {

    // The request the service's handler answered on this thread; the library's logger, which sees every
    // request after its answer, records the others: those the library refused by itself.
    thread_local const httplib::Request* t_answeredRequest = nullptr;

    WebServiceRequest describe(const httplib::Request& request)
    {
        WebServiceRequest described;
        described.method = request.method;
        described.host = request.get_header_value("Host");
        described.path = request.path;
        described.contentType = request.get_header_value("Content-Type");
        return described;
    }

    bool isForm(const httplib::Request& request)
    {
        return request.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded");
    }

    int base64Value(char c)
    {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    }

    // The type of a picture by its first bytes; empty when they start no picture the app sends.
    std::string pictureTypeOf(std::string_view start)
    {
        if (start.starts_with("\x89PNG\r\n\x1a\n"))
            return "image/png";
        if (start.starts_with("\xff\xd8\xff"))
            return "image/jpeg";
        if (start.starts_with("GIF87a") || start.starts_with("GIF89a"))
            return "image/gif";
        return {};
    }

    // The picture that `text` holds in base64 (in lines or not), decoded a piece at a time so that a
    // large one is never held twice: its type, length and digest. False when the text is no base64 or
    // holds no picture.
    bool describePicture(std::string_view text, WebServiceLongValue& described)
    {
        Digest digest(EVP_sha256());
        std::string piece;
        std::string start;
        uint64_t length = 0;
        auto flush = [&] {
            if (start.empty())
                start = piece.substr(0, 16);
            digest.add(piece);
            length += piece.size();
            piece.clear();
        };
        uint32_t bits = 0;
        int count = 0;
        bool padded = false;
        for (char c : text) {
            if (c == '\r' || c == '\n')
                continue;
            if (c == '=') {
                padded = true;
                continue;
            }
            int value = base64Value(c);
            if (value < 0 || padded)
                return false;
            bits = (bits << 6) | uint32_t(value);
            if (++count < 4)
                continue;
            piece += char(bits >> 16);
            piece += char(bits >> 8);
            piece += char(bits);
            bits = 0;
            count = 0;
            if (piece.size() >= 3072) {
                flush();
                if (pictureTypeOf(start).empty())
                    return false;
            }
        }
        if (count == 1)
            return false;
        if (count == 2)
            piece += char(bits >> 4);
        if (count == 3) {
            piece += char(bits >> 10);
            piece += char(bits >> 2);
        }
        flush();
        described.pictureType = pictureTypeOf(start);
        if (described.pictureType.empty())
            return false;
        described.pictureLength = length;
        described.pictureSHA256 = digest.hex();
        return true;
    }

    // The fields as the log keeps them: short names and values as they are, a long value described.
    void describeFields(const WebServiceFields& fields, WebServiceRequest& described)
    {
        for (const auto& [name, value] : fields) {
            std::string loggedName = loggedText(name);
            if (value.size() <= kWebServiceLoggedValueLength) {
                described.fields.emplace_back(loggedName, value);
                continue;
            }
            described.fields.emplace_back(loggedName, std::string());
            WebServiceLongValue& long_ = described.longValues[loggedName];
            long_.length = value.size();
            long_.sha256 = digestHex(EVP_sha256(), value);
            describePicture(value, long_);
        }
    }

    // The room a body of unknown length starts with.
    constexpr size_t kFirstBodyRoom = 64 * 1024;
    // No endpoint takes more fields than this; a form of more is refused before it is decoded.
    constexpr size_t kMaximumFieldCount = 256;

}

struct WebService::Server {
    // The bytes that the bodies being read hold together, within a limit.
    class BodiesInFlight {
    public:
        explicit BodiesInFlight(size_t limit)
            : m_limit(limit)
        {
        }
        size_t limit() const { return m_limit; }
        bool take(size_t length)
        {
            std::lock_guard guard(m_lock);
            if (length > m_limit - m_held)
                return false;
            m_held += length;
            return true;
        }
        void give(size_t length)
        {
            std::lock_guard guard(m_lock);
            m_held -= length;
        }

    private:
        std::mutex m_lock;
        const size_t m_limit;
        size_t m_held { 0 };
    };

    // A form's body, read once into memory that the bodies in flight count for as long as it is held.
    class HeldBody {
    public:
        explicit HeldBody(BodiesInFlight& bodies)
            : m_bodies(bodies)
        {
        }
        ~HeldBody() { m_bodies.give(m_counted); }
        HeldBody(const HeldBody&) = delete;
        HeldBody& operator=(const HeldBody&) = delete;

        std::string& text() { return m_text; }
        // Room for `capacity` bytes, if the bodies in flight have it; while the text moves, both its old
        // and its new room count.
        bool reserve(size_t capacity)
        {
            if (capacity <= m_counted)
                return true;
            if (!m_bodies.take(capacity))
                return false;
            m_text.reserve(capacity);
            m_bodies.give(std::exchange(m_counted, capacity));
            return true;
        }
        bool append(const char* data, size_t length, size_t limit)
        {
            size_t needed = m_text.size() + length;
            if (needed > m_counted && !reserve(std::min(limit, std::max(needed, 2 * m_counted))))
                return false;
            m_text.append(data, length);
            return true;
        }
        void release()
        {
            std::string().swap(m_text);
            m_bodies.give(std::exchange(m_counted, 0));
        }

    private:
        BodiesInFlight& m_bodies;
        std::string m_text;
        size_t m_counted { 0 };
    };

    CertificateAndKey certificate;
    std::unique_ptr<httplib::SSLServer> https;
    std::unique_ptr<WebServiceConnections> connections;
    std::unique_ptr<BodiesInFlight> bodies;
    std::thread thread;
    std::mutex lock;
    std::function<void(const WebServiceRequest&)> observer;
    size_t maximumBodyLength { kWebServiceMaximumBodyLength };
    size_t bodiesInFlightLimit { kWebServiceBodiesInFlightLimit };
    WebServiceClientLimits clientLimits;
    size_t workerCount { kWebServiceWorkerCount };

    // Logs the request and tells the observer.
    void record(const WebServiceRequest& request)
    {
        appendToLog(request);
        std::function<void(const WebServiceRequest&)> observer;
        {
            std::lock_guard guard(lock);
            observer = this->observer;
        }
        if (observer)
            observer(request);
    }

    // Answers from the body, a form's decoded where it lies.
    void answer(const httplib::Request& request, std::string& body, uint64_t bodyLength, httplib::Response& response)
    {
        t_answeredRequest = &request;
        WebServiceRequest received = describe(request);
        received.bodyLength = bodyLength;
        WebServiceFields fields;
        if (isForm(request)) {
            if (size_t parts = size_t(std::count(body.begin(), body.end(), '&')) + 1; parts > kMaximumFieldCount) {
                refuse(request, response, 413,
                    "the form of " + std::to_string(parts) + " parts is over the service's limit of "
                        + std::to_string(kMaximumFieldCount) + " fields",
                    bodyLength);
                return;
            }
            fields = platform::formFieldsDecodedInPlace(body);
        }
        WebServiceAnswer answer = answerWebServiceRequest(received.method, received.path, fields);
        describeFields(fields, received);
        received.status = answer.status;
        received.reason = webServiceRefusal(received.method, received.path);
        response.status = int(answer.status);
        response.set_content(answer.body, answer.contentType.c_str());
        record(received);
    }

    void refuse(const httplib::Request& request, httplib::Response& response, int status, const std::string& reason,
        uint64_t bodyLength = 0)
    {
        t_answeredRequest = &request;
        WebServiceRequest refused = describe(request);
        refused.bodyLength = bodyLength;
        refused.status = status;
        refused.reason = reason;
        response.status = status;
        response.set_content(reason, "text/plain");
        record(refused);
    }

    // Reads the body up to the limit and answers, or refuses a body that is too long, too slow, cut short
    // or one the bodies in flight have no room for (that one is read to its end and dropped, so that the
    // client hears why).
    void answerWithBody(
        const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader)
    {
        const size_t limit = maximumBodyLength;
        const uint64_t declared = contentLength(request);
        HeldBody body(*bodies);
        bool keep = isForm(request) && declared <= limit;
        bool noRoom = keep && !body.reserve(declared ? size_t(declared) : std::min(limit, kFirstBodyRoom));
        uint64_t length = 0;
        bool overLimit = false;
        auto receive = [&](const char* data, size_t size) {
            if (!WebServiceConnections::bodyReceived(size))
                return false;
            if (size > limit - length) {
                overLimit = true;
                return false;
            }
            length += size;
            if (keep && !noRoom && !body.append(data, size, limit)) {
                noRoom = true;
                body.release();
            }
            return true;
        };
        // No endpoint takes files: the parts of a multipart body count against the limit and are dropped.
        bool read = request.is_multipart_form_data()
            ? reader([](const httplib::MultipartFormData&) { return true; }, receive)
            : reader(receive);
        if (!read) {
            bool tooLong = overLimit || declared > limit;
            if (std::string dropped = WebServiceConnections::droppedReason(); !dropped.empty())
                refuse(request, response, 408, dropped, length);
            else if (tooLong)
                refuse(request, response, 413, bodyTooLong(declared, limit), length);
            else
                refuse(request, response, 400, "the body cannot be read", length);
            return;
        }
        if (noRoom) {
            refuse(request, response, 503,
                "the bodies being received at once would go over the service's limit of "
                    + std::to_string(bodies->limit()) + " bytes",
                length);
            return;
        }
        answer(request, body.text(), length, response);
    }

    // Headers came whole: the body's time starts. A method whose body the library reads itself (GET)
    // has one of at most a small form's size, so that only the service's reader holds large bodies.
    httplib::Server::HandlerResponse headersReceived(const httplib::Request& request, httplib::Response& response)
    {
        WebServiceConnections::headersReceived();
        static const std::set<std::string> kReadByTheService { "POST", "PUT", "PATCH", "DELETE" };
        if (kReadByTheService.contains(request.method))
            return httplib::Server::HandlerResponse::Unhandled;
        uint64_t declared = contentLength(request);
        bool chunked = request.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
        if (!chunked && declared <= CPPHTTPLIB_FORM_URL_ENCODED_PAYLOAD_MAX_LENGTH)
            return httplib::Server::HandlerResponse::Unhandled;
        WebServiceConnections::closeAfterAnswer();
        refuse(request, response, 413, bodyTooLong(declared, CPPHTTPLIB_FORM_URL_ENCODED_PAYLOAD_MAX_LENGTH));
        return httplib::Server::HandlerResponse::Handled;
    }
};

WebService::WebService(CertificateAndKey serverCertificate)
    : m_server(std::make_unique<Server>())
{
    m_server->certificate = std::move(serverCertificate);
}

WebService::~WebService() { stop(); }

void WebService::setMaximumBodyLength(size_t length) { m_server->maximumBodyLength = length; }

void WebService::setBodiesInFlightLimit(size_t length) { m_server->bodiesInFlightLimit = length; }

void WebService::setClientLimits(const WebServiceClientLimits& limits) { m_server->clientLimits = limits; }

void WebService::setWorkerCount(size_t count) { m_server->workerCount = std::max<size_t>(count, 1); }

void WebService::setRequestObserver(std::function<void(const WebServiceRequest&)> observer)
{
    std::lock_guard guard(m_server->lock);
    m_server->observer = std::move(observer);
}

platform::Outcome WebService::start(const std::string& address, int port)
{
    BIO* certificateText = BIO_new_mem_buf(
        m_server->certificate.certificatePEM.data(), int(m_server->certificate.certificatePEM.size()));
    BIO* keyText
        = BIO_new_mem_buf(m_server->certificate.privateKeyPEM.data(), int(m_server->certificate.privateKeyPEM.size()));
    X509* certificate = PEM_read_bio_X509(certificateText, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyText, nullptr, nullptr, nullptr);
    BIO_free(certificateText);
    BIO_free(keyText);
    if (certificate && key)
        m_server->https = std::make_unique<httplib::SSLServer>(certificate, key);
    X509_free(certificate);
    EVP_PKEY_free(key);
    if (!m_server->https || !m_server->https->is_valid()) {
        m_server->https.reset();
        return platform::failure("the server's certificate or key cannot be used");
    }

    Server* server = m_server.get();
    auto& https = *m_server->https;
    // Bodies are read by the handler, not by the library: it would refuse any form body over 8 KB (a
    // limit it is compiled with), and a feedback with a picture is larger.
    auto handleWithBody
        = [server](const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader) {
              server->answerWithBody(request, response, reader);
          };
    auto handle = [server](const httplib::Request& request, httplib::Response& response) {
        std::string body = request.body;
        server->answer(request, body, body.size(), response);
    };
    // The library's default shares the port with any other server that asks (SO_REUSEPORT); a second
    // web service on a busy port must fail instead of taking half of the first one's requests.
    https.set_socket_options([](socket_t socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    https.set_payload_max_length(m_server->maximumBodyLength);
    server->bodies = std::make_unique<Server::BodiesInFlight>(m_server->bodiesInFlightLimit);
    // A slow client is dropped before it holds its worker long; the others wait for a worker meanwhile.
    server->connections = std::make_unique<WebServiceConnections>(m_server->clientLimits, logDroppedConnection);
    https.set_read_timeout(m_server->clientLimits.readTimeout);
    https.new_task_queue = [count = m_server->workerCount] { return new httplib::ThreadPool(count); };
    https.set_pre_routing_handler([server](const httplib::Request& request, httplib::Response& response) {
        return server->headersReceived(request, response);
    });
    https.Post(".*", handleWithBody);
    https.Put(".*", handleWithBody);
    https.Patch(".*", handleWithBody);
    https.Delete(".*", handleWithBody);
    https.Get(".*", handle);
    https.set_logger([server](const httplib::Request& request, const httplib::Response& response) {
        WebServiceConnections::answered();
        if (std::exchange(t_answeredRequest, nullptr) == &request)
            return;
        // A connection dropped as too slow is logged as such, whatever the library made of it; one closed
        // after its answer sent nothing more.
        if (!WebServiceConnections::droppedReason().empty())
            return;
        WebServiceRequest refused = describe(request);
        refused.status = response.status;
        refused.reason = refusalReason(request, response, server->maximumBodyLength);
        server->record(refused);
    });

    if (port == 0) {
        m_port = https.bind_to_any_port(address);
    } else if (https.bind_to_port(address, port)) {
        m_port = port;
    }
    if (m_port <= 0) {
        std::string reason = "cannot listen on " + address + (port ? ":" + std::to_string(port) : std::string()) + ": "
            + std::strerror(errno);
        m_port = 0;
        m_server->https.reset();
        return platform::failure(std::move(reason));
    }
    // A problem of the answers file is told at once, not at the first request.
    (void)loadAnswersFile();
    m_server->connections->watch(https.ssl_context());
    m_server->thread = std::thread([&https] { https.listen_after_bind(); });
    while (!https.is_running())
        std::this_thread::yield();
    return {};
}

void WebService::stop()
{
    if (m_server->https)
        m_server->https->stop();
    if (m_server->thread.joinable())
        m_server->thread.join();
    m_server->https.reset();
    if (m_server->connections)
        m_server->connections->stop();
    m_port = 0;
}

}
