/*
 * Reads property-list files through a per-file cache. The cache rereads the file only when stat
 * reports a different inode, size or modification time, or when the path resolves to a different
 * host path. All of that state sits behind one mutex. DeviceSettings builds on one such cache of
 * the settings file and exposes it as a dictionary, plus per-key lookups.
 */
#include "DeviceSettings.h"

#include "FileSystem.h"
#include "PropertyList.h"

#include <mutex>
#include <sys/stat.h>

namespace platform {

struct CachedPropertyList::State {
    std::mutex lock;
    std::string hostPath;
    struct stat seen { };
    bool valid { false };
    std::optional<Value> value;
};

CachedPropertyList::CachedPropertyList(std::string devicePath)
    : m_path(std::move(devicePath))
    , m_state(std::make_shared<State>())
{
}

std::optional<Value> CachedPropertyList::read()
{
    std::lock_guard guard(m_state->lock);
    // The host path is resolved on every read, because the device root can change; a different
    // resolved path forces a reread.
    std::string host = hostPath(m_path).string();
    struct stat now { };
    if (::stat(host.c_str(), &now) != 0) {
        // A missing file clears the cache, so the file is reread in full once it returns, even
        // with the same stats.
        m_state->valid = false;
        return std::nullopt;
    }
    auto& seen = m_state->seen;
    bool same = m_state->valid && host == m_state->hostPath && now.st_ino == seen.st_ino && now.st_size == seen.st_size
        && now.st_mtim.tv_sec == seen.st_mtim.tv_sec && now.st_mtim.tv_nsec == seen.st_mtim.tv_nsec;
    if (!same) {
        auto read = readPropertyList(m_path);
        // A file that exists but fails to parse is cached as nullopt, and is not retried until its
        // stats change.
        m_state->value = read ? std::optional<Value>(std::move(*read)) : std::nullopt;
        m_state->seen = now;
        m_state->hostPath = host;
        m_state->valid = true;
    }
    return m_state->value;
}

namespace DeviceSettings {

    Value all()
    {
        // Never destroyed: a thread that reads a setting while the exit handlers run still finds it.
        static auto* s_file = new CachedPropertyList(std::string(path));
        auto value = s_file->read();
        // A missing file or a top level that is not a dictionary both give an empty dictionary, so
        // key lookups always have something to index.
        if (!value || !value->isDictionary())
            return Value(Dictionary {});
        return *value;
    }

    Value value(std::string_view key) { return all()[key]; }

    std::string string(std::string_view key, std::string_view fallback)
    {
        Value v = value(key);
        // Numbers count as well as strings: a number setting is returned as its text form.
        if (v.isString() || v.isNumber())
            return v.stringValue();
        return std::string(fallback);
    }

}

}
