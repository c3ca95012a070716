/*
 * Keeps one program's defaults in memory behind a mutex. They are loaded from the domain's
 * property list on construction and written back whole by synchronize(). standardUserDefaults()
 * creates the process-wide instance lazily, and resetStandardUserDefaults() drops it.
 */
#include "NSUserDefaults.h"

#include "NSBundle.h"
#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <SimulatedDevice/SystemLog.h>

namespace {

std::mutex s_sharedLock;
std::shared_ptr<NSUserDefaults> s_shared;

}

std::shared_ptr<NSUserDefaults> NSUserDefaults::standardUserDefaults()
{
    std::lock_guard guard(s_sharedLock);
    if (!s_shared) {
        std::string domain;
        if (auto bundle = NSBundle::mainBundle())
            domain = bundle->bundleIdentifier();
        // Without a main bundle identifier, the file is com.tamsio.unnamed.plist.
        s_shared = std::make_shared<NSUserDefaults>(domain.empty() ? "com.tamsio.unnamed" : domain);
    }
    return s_shared;
}

void NSUserDefaults::resetStandardUserDefaults()
{
    std::lock_guard guard(s_sharedLock);
    // Objects already handed out stay alive with their own values; only later calls get a fresh
    // load.
    s_shared.reset();
}

NSUserDefaults::NSUserDefaults(std::string domain)
    : m_domain(std::move(domain))
    , m_values(platform::Dictionary {})
{
    auto stored = platform::readDictionary(filePath());
    // When no dictionary was read and the read is not reported as unreadable, the values stay the
    // empty dictionary set in the initializer list.
    if (stored) {
        m_values = *stored;
    } else if (stored.isUnreadable()) {
        // The first synchronize would write over it: it is kept beside, and the system log says why.
        auto kept = platform::moveAside(filePath(), "unreadable");
        platform::systemLog(m_domain,
            "user defaults " + filePath() + " unreadable (" + stored.error() + "); "
                + (kept ? "kept as " + *kept : std::string("could not be kept aside")) + ", starting empty");
    }
}

std::string NSUserDefaults::filePath() const { return "/var/mobile/Library/Preferences/" + m_domain + ".plist"; }

platform::Value NSUserDefaults::objectForKey(const std::string& key) const
{
    std::lock_guard guard(m_lock);
    return m_values[key];
}

// Each typed getter converts the Value from objectForKey and takes the lock once, through that
// call.
long long NSUserDefaults::integerForKey(const std::string& key) const { return objectForKey(key).integerValue(); }

double NSUserDefaults::doubleForKey(const std::string& key) const { return objectForKey(key).doubleValue(); }

bool NSUserDefaults::boolForKey(const std::string& key) const { return objectForKey(key).boolValue(); }

platform::Value NSUserDefaults::dictionaryRepresentation() const
{
    std::lock_guard guard(m_lock);
    return m_values;
}

void NSUserDefaults::setObject(platform::Value value, const std::string& key)
{
    std::lock_guard guard(m_lock);
    // Setting a null Value removes the key, which has the same effect as removeObjectForKey.
    if (value.isNull())
        m_values.remove(key);
    else
        m_values.set(key, std::move(value));
}

void NSUserDefaults::removeObjectForKey(const std::string& key)
{
    std::lock_guard guard(m_lock);
    m_values.remove(key);
}

bool NSUserDefaults::synchronize()
{
    // The snapshot is copied under the lock, so the file write runs without holding it. A set made
    // after this point waits for the next synchronize().
    platform::Value snapshot = dictionaryRepresentation();
    // The preferences folder is created before writing, for a device that does not have one yet.
    platform::createDirectories("/var/mobile/Library/Preferences");
    return platform::writePropertyListAtomically(filePath(), snapshot).succeeded();
}
