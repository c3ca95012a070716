#pragma once

// A program's user defaults: one property list per program under "/var/mobile/Library/Preferences/",
// named after the main bundle's identifier. Values set are seen at once inside the process;
// synchronize() writes the file atomically. Safe to use from any thread.

#include <Base/Value.h>

#include <memory>
#include <mutex>
#include <string>

class NSUserDefaults {
public:
    static std::shared_ptr<NSUserDefaults> standardUserDefaults();
    // Drops the shared object so the next standardUserDefaults() loads the file again (tests, hosts).
    static void resetStandardUserDefaults();

    // Defaults stored in the file of `domain` (a bundle identifier).
    explicit NSUserDefaults(std::string domain);
    NSUserDefaults(const NSUserDefaults&) = delete;
    NSUserDefaults& operator=(const NSUserDefaults&) = delete;

    std::string filePath() const;

    platform::Value objectForKey(const std::string& key) const;
    long long integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;

    void setObject(platform::Value value, const std::string& key);
    void setInteger(long long value, const std::string& key) { setObject(platform::Value(value), key); }
    void setDouble(double value, const std::string& key) { setObject(platform::Value(value), key); }
    void setBool(bool value, const std::string& key) { setObject(platform::Value(value), key); }
    void removeObjectForKey(const std::string& key);

    bool synchronize();

private:
    platform::Value dictionaryRepresentation() const;

    std::string m_domain;
    mutable std::mutex m_lock;
    platform::Value m_values;
};
