#pragma once

// Shared by the fuzz targets: a strict comparison of values (types and bit patterns, so 0.0 and
// -0.0 differ, every NaN equals every other, and 1 never equals 1.0) and a scratch device root for targets that read
// files.

#include <Base/Utf8.h>
#include <Base/Value.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace fuzz {

inline bool same(const platform::Value& a, const platform::Value& b)
{
    using Type = platform::Value::Type;
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Type::Real: {
        // Any NaN is the same NaN: no text format keeps a NaN's payload.
        double x = a.doubleValue(), y = b.doubleValue();
        return (std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof x) == 0;
    }
    case Type::Date: {
        double x = a.dateValue(), y = b.dateValue();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case Type::Array: {
        if (a.count() != b.count())
            return false;
        for (size_t i = 0; i < a.count(); ++i) {
            if (!same(a[i], b[i]))
                return false;
        }
        return true;
    }
    case Type::Dictionary: {
        if (a.count() != b.count())
            return false;
        auto i = a.dictionary()->begin();
        auto j = b.dictionary()->begin();
        for (; i != a.dictionary()->end(); ++i, ++j) {
            if (i->first != j->first || !same(i->second, j->second))
                return false;
        }
        return true;
    }
    default:
        return a == b;
    }
}

// What the writers make of text: every sequence that is not UTF-8 becomes U+FFFD.
inline platform::Value repaired(const platform::Value& value)
{
    if (auto* text = value.string())
        return platform::Value(platform::validUtf8(*text));
    if (auto* array = value.array()) {
        platform::Array out;
        for (auto& element : *array)
            out.push_back(repaired(element));
        return platform::Value(std::move(out));
    }
    if (auto* dictionary = value.dictionary()) {
        platform::Dictionary out;
        for (auto& [key, element] : *dictionary)
            out.insert_or_assign(platform::validUtf8(key), repaired(element));
        return platform::Value(std::move(out));
    }
    return value;
}

// A device root of its own for this fuzzing process, made once.
inline const std::filesystem::path& scratchRoot()
{
    static const std::filesystem::path s_root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamsio-fuzz-XXXXXX").string();
        std::filesystem::path root = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(root / "var/mobile/Library/Preferences");
        std::filesystem::create_directories(root / ".device/registry");
        return root;
    }();
    return s_root;
}

}
