/*
 * Serves the simulated web service's answers and keeps its request log. A request is matched to
 * the endpoint table by path, then by method, and the entry's function builds a default answer
 * from the decoded form fields. The answers file is read again on every answered request and may
 * replace the status, content type or body, while its problems are reported once per state of the
 * file. Each log line, whether for a request, a dropped connection or an answers-file problem, is
 * one JSON object appended under a process-wide lock, with the log rotated at its size limit.
 * loggedWebServiceRequests reads both log files back, oldest first.
 */
#include "WebServiceShared.h"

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

    // JSON answers keep the same status and content type as WebServiceAnswer's defaults (200,
    // "text/html"); an empty text gives an empty body.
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
        // Title and body go into the page unescaped, so they must already be valid HTML; every
        // caller passes a constant of this file.
        return WebServiceAnswer { 200, "text/html; charset=utf-8",
            std::string("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + title
                + "</title><style>body{font-family:sans-serif}</style></head>\n<body>\n" + body
                + "\n</body></html>\n" };
    }

    // These links are relative: from /tamsio/faq.html, "faq/health.html" resolves to
    // /tamsio/faq/health.html, the path of an endpoint below, so each link must match an endpoint
    // path.
    constexpr const char* kFAQBody = R"(<h1>Tamsio FAQ</h1>
<p>Answers to the questions we are asked most. Tap a question to read its answer.</p>
<ul>
<li><a href="faq/health.html">What does the battery health mean?</a></li>
<li><a href="faq/runtimes.html">How are the remaining times worked out?</a></li>
<li><a href="faq/statusbar.html">How do I choose what the status bar shows?</a></li>
</ul>
<p>Still stuck? Write to us from the app's Feedback screen.</p>)";

    // From /tamsio/faq/health.html, "../faq.html" resolves back to /tamsio/faq.html; the other
    // answer pages link back the same way.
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
        // The app's information file is read again on every call; feedbackAnswer calls this
        // fourteen times per request, so an edit to the installed app's configuration counts at
        // once.
        auto info = platform::readDictionary(kAppInfoPath);
        const platform::Value* value = info ? (*info)["WebService"].find(name) : nullptr;
        // A missing entry, one that is not a string, or an empty string all fall back to
        // `defaultValue`.
        return value && value->isString() && !value->stringValue().empty() ? value->stringValue() : defaultValue;
    }

}

namespace web_service_shared {

    // Hexadecimal text of the digest of `kind` (for instance EVP_md5() or a SHA-256 digest) over
    // `text`.
    std::string digestHex(const EVP_MD* kind, std::string_view text)
    {
        Digest digest(kind);
        digest.add(text);
        return digest.hex();
    }

}

namespace {


    std::string md5Hex(std::string_view text) { return web_service_shared::digestHex(EVP_md5(), text); }

    // With duplicate names the first occurrence wins; the view points into the request body, so it
    // lives only as long as that body.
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
        // Each pair is the configuration key naming a field and the field name used when the app
        // does not configure it; the order matters, because indexes 2, 6, 11 and 12 below select
        // the system version, e-mail, time stamp and signature.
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
            // The first missing field ends the check with status 200 and a text naming its
            // configuration key, not the field name that was looked for.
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
        // For instance, with system version V, e-mail E and time stamp T, the expected signature
        // is md5hex(base64(V) + constant + base64(md5hex(E)) + base64(md5hex(T))), compared as
        // exact text, so case matters.
        std::string expected = md5Hex(platform::base64EncodedString(systemVersion) + constant
            + platform::base64EncodedString(md5Hex(email)) + platform::base64EncodedString(md5Hex(timestamp)));
        if (signature != expected)
            return WebServiceAnswer { 200, "text/html", "signature mismatch" };
        return WebServiceAnswer { 200, "text/html", "success" };
    }

    std::string timestamp()
    {
        // Seconds since the epoch from the platform clock, so a clock the tests set also sets the
        // log's times.
        time_t seconds = time_t(platform::now());
        struct tm utc;
        gmtime_r(&seconds, &utc);
        char text[32];
        // ISO 8601 in UTC with a trailing "Z"; 20 characters fit the 32-byte buffer.
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
        return text;
    }

    const WebServiceEndpoint* endpointAt(const std::string& path)
    {
        // The first entry with this path is used, so a duplicated path in the table would never
        // reach its later entry.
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
        // Only numbers count: 404 or 404.0 gives 404, while 200.5, 150, 600 or the text "500" give
        // nothing (a text becomes 0).
        double number = status.isInteger() || status.isReal() ? status.doubleValue() : 0;
        // The range test comes first, so long(number) is reached only for values from 200 to 599
        // and cannot overflow.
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
        // A text status is quoted so that "500" as text is seen to differ from the number 500;
        // long descriptions are cut at 64 characters plus "...".
        std::string shown = status->isString() ? "\"" + status->stringValue() + "\"" : status->description();
        if (shown.size() > 64)
            shown = shown.substr(0, 64) + "...";
        // For instance, a status "abc" under "/x" gives: "/x" the status "abc".
        return "\"" + path + "\" the status " + shown;
    }

    // The answers file's changes to `answer`: status, content type, and a body as text or as JSON. An
    // entry whose status cannot be served answers 500, saying why.
    void applyConfiguredAnswer(const std::string& path, const platform::Value& configured, WebServiceAnswer& answer)
    {
        // An entry that is not a dictionary changes nothing, so the default answer stands.
        if (!configured.isDictionary())
            return;
        // The status is checked before anything else is applied, so a refused entry's content type
        // or body never reaches the client.
        if (std::string refused = refusedStatus(path, configured); !refused.empty()) {
            answer = WebServiceAnswer { 500, "text/plain",
                "the service's answers file gives " + refused + ": " + kNoHTTPStatus };
            return;
        }
        if (const auto* status = configured.find("status"))
            answer.status = *answerStatus(*status);
        if (const auto* type = configured.find("contentType"); type && type->isString())
            answer.contentType = type->stringValue();
        // "json" takes precedence: when both are given, "body" is ignored. A "body" that is not a
        // string is ignored as well.
        if (const auto* json = configured.find("json"))
            answer.body = platform::toJson(*json);
        else if (const auto* body = configured.find("body"); body && body->isString())
            answer.body = body->stringValue();
    }

    std::mutex& logLock()
    {
        // Allocated and never deleted, so the lock is never destroyed and server threads can still
        // log while the process runs its static destructors.
        static auto* s_lock = new std::mutex;
        return *s_lock;
    }

    void appendLineToLog(const nlohmann::ordered_json& line)
    {
        // Replacement keeps a line valid JSON whatever bytes a client sent.
        std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
        // One lock covers both rotation and appending, so lines from concurrent workers never
        // interleave and no line lands in a file that is being renamed.
        std::lock_guard guard(logLock());
        platform::createDirectories("/.device");
        // A log that this line would take over its size starts anew; the previous one is kept.
        std::error_code error;
        auto log = platform::hostPath(kWebServiceLogPath);
        // symlink_status makes a symbolic link at the log's path count as not a regular file, so
        // it is never rotated. If the size cannot be read, the error keeps the log unrotated. The
        // rename replaces any earlier previous log, and its failure is ignored.
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(log, error))
            && std::filesystem::file_size(log, error) + text.size() > kWebServiceLogLength && !error)
            std::filesystem::rename(log, platform::hostPath(kWebServicePreviousLogPath), error);
        // The log is kept readable by its owner only, because it holds client data such as e-mail
        // addresses.
        platform::appendToLog(kWebServiceLogPath, text, 0600);
    }

}

namespace web_service_shared {

    // A name or a value as the log keeps it: as it is while short, else its start and its length.
    std::string loggedText(std::string_view text)
    {
        if (text.size() <= kWebServiceLoggedValueLength)
            return std::string(text);
        // For instance, a value of 2000 bytes is kept as its first 64 bytes followed by "... (2000
        // bytes)".
        return std::string(text.substr(0, 64)) + "... (" + std::to_string(text.size()) + " bytes)";
    }

}

namespace {


    nlohmann::ordered_json jsonOfLongValue(const WebServiceLongValue& value)
    {
        nlohmann::ordered_json json;
        json["length"] = value.length;
        json["sha256"] = value.sha256;
        // The "picture" object appears only for values recognised as a base64 picture;
        // loggedWebServiceRequests reads it back the same way.
        if (!value.pictureType.empty()) {
            json["picture"] = { { "type", value.pictureType }, { "length", value.pictureLength },
                { "sha256", value.pictureSHA256 } };
        }
        return json;
    }

}

namespace web_service_shared {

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
        // The fields become a JSON object, so a name sent twice keeps its first position but the
        // later value. A long value replaces the field's text with its length and digest
        // description.
        for (const auto& [name, value] : request.fields) {
            auto longValue = request.longValues.find(name);
            if (longValue != request.longValues.end())
                fields[name] = jsonOfLongValue(longValue->second);
            else
                fields[name] = value;
        }
        line["fields"] = fields;
        line["status"] = request.status;
        // "reason" is written only for a refused request, which lets readers tell refusals from
        // answers without checking the status.
        if (!request.reason.empty())
            line["reason"] = request.reason;
        appendLineToLog(line);
    }

    // These lines have no "path", so loggedWebServiceRequests skips them.
    void logDroppedConnection(const std::string& client, const std::string& reason)
    {
        nlohmann::ordered_json line;
        line["time"] = timestamp();
        line["client"] = client;
        line["problem"] = reason;
        appendLineToLog(line);
    }

}

namespace {


    // A problem with the answers file changes no other answer; whoever wrote the file hears of it on the
    // service's standard error and in its log, once for each state of the file.
    void reportAnswersFileProblem(const std::string& problem)
    {
        static auto* s_lock = new std::mutex;
        // Remembers the last problem reported together with the answers file's stamp at that
        // moment, so the same problem on the same file is reported once, while an edit or a
        // different problem is reported again.
        static auto* s_reported = new std::optional<std::pair<std::optional<platform::FileStamp>, std::string>>;
        std::lock_guard guard(*s_lock);
        // A good read forgets the last report, so a problem that comes back after being fixed is
        // reported again.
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

}

namespace web_service_shared {

    // The answers file as read now, its problems reported.
    platform::ReadResult<platform::Value> loadAnswersFile()
    {
        auto answers = platform::readDictionary(kWebServiceAnswersPath);
        std::string problems;
        // A missing file is not a problem; each endpoint simply gives its default answer.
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
        // Called even with no problems, so that the empty text clears the remembered report.
        reportAnswersFileProblem(problems);
        return answers;
    }

    std::string bodyTooLong(uint64_t length, size_t limit)
    {
        // A length of 0 means the length is not known (no usable Content-Length header), giving
        // "the body of this request is over the service's limit of N bytes".
        return "the body of " + (length ? std::to_string(length) + " bytes" : std::string("this request"))
            + " is over the service's limit of " + std::to_string(limit) + " bytes";
    }

    uint64_t contentLength(const httplib::Request& request)
    {
        std::string text = request.get_header_value("Content-Length");
        // At most 19 digits always fit in 64 bits, so stoull cannot overflow. Anything else gives
        // 0, the same as an absent header.
        if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        return std::stoull(text);
    }

    // Why the HTTP library answered a request itself, before the service's handler saw it.
    std::string refusalReason(const httplib::Request& request, const httplib::Response& response, size_t limit)
    {
        // Only the library's own answers come here, so its status is mapped to the reason written
        // in the log.
        switch (response.status) {
        case 400:
            return "the request cannot be read";
        case 413:
            // A form the service's own reader never saw (a GET's) meets the library's compiled limit.
            if (uint64_t length = contentLength(request); length > 0 && length <= limit)
                return "the form body of " + std::to_string(length) + " bytes is over the HTTP library's limit of "
                    + std::to_string(CPPHTTPLIB_FORM_URL_ENCODED_PAYLOAD_MAX_LENGTH) + " bytes";
            // A Content-Length of 0, or one over the service's limit, is reported as the service's
            // own limit.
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

// Built once, on first use, and never changed afterwards, so pointers into it from endpointAt stay
// valid for the whole process.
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
    // Unknown paths and wrong methods are answered here, before the answers file is read, so that
    // file cannot override a 404 or a 405.
    const WebServiceEndpoint* endpoint = endpointAt(path);
    if (!endpoint)
        return WebServiceAnswer { 404, "text/html", "no such endpoint" };
    if (method != endpoint->method)
        return WebServiceAnswer { 405, "text/html", endpoint->method + " only" };
    WebServiceAnswer answer = endpoint->defaultAnswer(fields);
    // The file is read through loadAnswersFile, which also reports its problems. If it cannot be
    // read, the default answer is sent unchanged.
    if (auto configured = web_service_shared::loadAnswersFile())
        applyConfiguredAnswer(path, (*configured)[path], answer);
    return answer;
}

std::string webServiceRefusal(const std::string& method, const std::string& path)
{
    // Applies the same path and method checks as answerWebServiceRequest, but returns the reason
    // text for the log instead of an answer.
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
    // The previous log comes first, so requests come out oldest first. A missing file yields no
    // lines, because getline fails at once.
    for (auto path : { kWebServicePreviousLogPath, kWebServiceLogPath }) {
        std::ifstream log(platform::hostPath(path));
        std::string line;
        while (std::getline(log, line)) {
            auto json = nlohmann::json::parse(line, nullptr, false);
            // Lines that do not parse, as well as dropped-connection and answers-file lines, which
            // have no string "path", are skipped.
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
                    // A long value was logged as an object, so its field text comes back empty and
                    // its description goes into longValues, matching how WebServiceRequest holds
                    // it.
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

}
