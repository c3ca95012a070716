#pragma once

// The deployment's side of the maker's web service: the base address, the access keys, the field names
// of the requests and the user-defaults keys their answers are kept under. Each is an entry of the
// dictionary "WebService" in the app bundle's Info.plist, with the built-in value as its default; a
// missing entry, or one that is not text, keeps the default. The base address is kept base64-encoded,
// like every web address of the app, and decoded only where a request is made; one that does not
// decode to "https://" and a host (with an optional port) keeps the default too.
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

// The setting's value in the main bundle's configuration, else its default.
std::string webServiceSetting(const WebServiceSetting&);
