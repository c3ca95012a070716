#pragma once

// The deployment's side of the maker's web service: the base address, the access keys, the field names
// of the requests and the user-defaults keys their answers are kept under. Each is an entry of the
// dictionary "WebService" in the app bundle's Info.plist, with the built-in value as its default; a
// missing entry, or one that is not text, keeps the default. The base address is kept base64-encoded,
// like every web address of the app, and decoded only where a request is made; one that does not
// decode to "https://" and a host (with an optional port) keeps the default too. So does the feedback
// host's.
//
//     std::string key = webServiceSetting(AccessKey1);
//     defaults->setObject(table, webServiceSetting(RemoteRuntimeTableKey));

#include <string>

struct WebServiceSetting {
    // The entry's name in the "WebService" dictionary.
    const char* name;
    const char* defaultValue;
};

// "https://api.tamsio.example", encoded.
inline constexpr WebServiceSetting EncodedBaseAddress { "BaseAddress", "aHR0cHM6Ly9hcGkudGFtc2lvLmV4YW1wbGU=" };
inline constexpr WebServiceSetting AccessKey1 { "AccessKey1", "Wq7ZkT2mRb9XcLp4Nf6HvJ3sYd8GtKe5" };
inline constexpr WebServiceSetting AccessKey2 { "AccessKey2", "Hn4Xr8PzQc2VbMw6Ty9LsKd3Gf7JpRa5Ue" };
// The access value of the remote-messages request.
inline constexpr WebServiceSetting MessagesAccessKey { "MessagesAccessKey", "7b2e0c9f4a81d6e35f0b9c2a8e4d17f6" };
// "https://support.tamsio.example", encoded: the host of the support service that takes feedback.
inline constexpr WebServiceSetting EncodedFeedbackBaseAddress { "FeedbackBaseAddress",
    "aHR0cHM6Ly9zdXBwb3J0LnRhbXNpby5leGFtcGxl" };
// The constant of the feedback request's signature; the support service knows the same value.
inline constexpr WebServiceSetting FeedbackSignatureKey { "FeedbackSignatureKey", "5f3c8a1e9b2d4f60a7c1e3b5d9f28a4c" };

// Field names of the requests.
inline constexpr WebServiceSetting DeviceTablesKeyParameter { "DeviceTablesKeyParameter",
    "ac9d92ca40dfb6991bd427f9fb387d3e" };
inline constexpr WebServiceSetting StatisticsModelParameter { "StatisticsModelParameter",
    "cd9ab0f17854dd2846189147d6443a95" };
inline constexpr WebServiceSetting StatisticsSerialHashParameter { "StatisticsSerialHashParameter",
    "bc01303f1bdd7131809d00e913e00db9" };
inline constexpr WebServiceSetting StatisticsCycleCountParameter { "StatisticsCycleCountParameter",
    "dcfca8806d466445a08ff0fd5da58927" };
inline constexpr WebServiceSetting StatisticsHealthParameter { "StatisticsHealthParameter",
    "f0d051e75a257717734e9a2294755e7b" };
inline constexpr WebServiceSetting StatisticsTemperatureParameter { "StatisticsTemperatureParameter",
    "a7a7a680bc1bbbd0cb72d2676e48b4ef" };
inline constexpr WebServiceSetting StatisticsKeyParameter { "StatisticsKeyParameter",
    "d4a803a2439759fd6d5c8d7d7e9a395f" };
inline constexpr WebServiceSetting StatisticsSystemVersionParameter { "StatisticsSystemVersionParameter",
    "e7ea9f28136888e03a7d23af6bf03b4f" };
inline constexpr WebServiceSetting MessagesAccessParameter { "MessagesAccessParameter",
    "ed6e41d0ff9a412e515a986b3336b4c8" };
inline constexpr WebServiceSetting FeedbackAppNameParameter { "FeedbackAppNameParameter",
    "f2db820a9bbcaf203a039892bd08db94" };
inline constexpr WebServiceSetting FeedbackAppVersionParameter { "FeedbackAppVersionParameter",
    "ef1d3b0e01f819e8ecd23cbbb1963eba" };
inline constexpr WebServiceSetting FeedbackSystemVersionParameter { "FeedbackSystemVersionParameter",
    "b91fa789963f8a5e82ec0b4e976a4acf" };
inline constexpr WebServiceSetting FeedbackSerialHashParameter { "FeedbackSerialHashParameter",
    "ee93bf2fbe96d9b778d9c363ef134a5c" };
inline constexpr WebServiceSetting FeedbackLocaleParameter { "FeedbackLocaleParameter",
    "b537bf58a8a6474b508e9bddcf34226e" };
inline constexpr WebServiceSetting FeedbackModelParameter { "FeedbackModelParameter",
    "b0208a0718eb72fc304d0e940c9e7e9e" };
inline constexpr WebServiceSetting FeedbackEmailParameter { "FeedbackEmailParameter",
    "b2da5963390935dc6b5871c74e0691f4" };
inline constexpr WebServiceSetting FeedbackMessageParameter { "FeedbackMessageParameter",
    "e36874f7f793748b822f56e0f64be8a8" };
inline constexpr WebServiceSetting FeedbackNameParameter { "FeedbackNameParameter",
    "ce7fd2eb5a63826a48c0d0b5d7e1252d" };
inline constexpr WebServiceSetting FeedbackSendCopyParameter { "FeedbackSendCopyParameter",
    "d95c4a2fdbca4a813bc87d0129f18df3" };
inline constexpr WebServiceSetting FeedbackScreenshotParameter { "FeedbackScreenshotParameter",
    "ca7eabda727c7d18883173e9578c5b8b" };
inline constexpr WebServiceSetting FeedbackTimestampParameter { "FeedbackTimestampParameter",
    "e48f3a19b268dc29188693e237d9d132" };
inline constexpr WebServiceSetting FeedbackSignatureParameter { "FeedbackSignatureParameter",
    "ce572697acfc3fee6e83e31b4b40e849" };

// User-defaults keys of the answers.
inline constexpr WebServiceSetting LastRemoteSettingsRequestKey { "LastRemoteSettingsRequestKey",
    "a23f941d714bdd2510307b4c11c77d6c" };
inline constexpr WebServiceSetting RemoteSettingKey { "RemoteSettingKey", "be71261b0b6315ce0d838beabf9f601f" };
inline constexpr WebServiceSetting RemoteCapacityTableKey { "RemoteCapacityTableKey",
    "b40f01d8dd7bccd13832af85f9a553f9" };
inline constexpr WebServiceSetting RemoteRuntimeTableKey { "RemoteRuntimeTableKey",
    "afa047524b72817129b3997bdb95983b" };
inline constexpr WebServiceSetting LastStatisticsUploadKey { "LastStatisticsUploadKey",
    "ca96f7d2c03e22b2ac77de03edf8c176" };
// The time of the last feedback the support service accepted, in seconds since 1970.
inline constexpr WebServiceSetting LastFeedbackSentKey { "LastFeedbackSentKey", "e35ab557b8a9d912d82dd0e616726db8" };

// The setting's value in the main bundle's configuration, else its default.
std::string webServiceSetting(const WebServiceSetting&);
