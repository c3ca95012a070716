/*
 * Reads the device's settings property list through a stat-checked cache and serves its
 * dictionary. CachedPropertyList parses its file again only when the file's stamp differs from the
 * last read, or after forget(), and bumps a version each time it does. The DeviceSettings
 * functions share one process-wide Cache under its own mutex. Every read first runs refreshLocked,
 * which weighs changed() calls, the device root generation and the file version before it replaces
 * the dictionary and moves the generation.
 */
#include "DeviceSettings.h"

#include <Base/FileSystem.h>
#include <Base/ProcessState.h>
#include <Base/PropertyList.h>

#include <atomic>
#include <mutex>
#include <sys/stat.h>

namespace platform {

struct CachedPropertyList::State {
    std::mutex lock;
    std::string hostPath;
    struct stat seen { };
    bool valid { false };
    uint64_t version { 0 };
    std::optional<Value> value;
};

CachedPropertyList::CachedPropertyList(std::string devicePath)
    : m_path(std::move(devicePath))
    , m_state(std::make_shared<State>())
{
}

// Stats the host file first. A missing file gives nullopt, and a matching stamp returns the cached
// value without parsing again. The version is set under the lock, so it belongs to the value
// returned.
std::optional<Value> CachedPropertyList::read(uint64_t* version)
{
    std::lock_guard guard(m_state->lock);
    std::string host = hostPath(m_path).string();
    struct stat now { };
    if (::stat(host.c_str(), &now) != 0) {
        // Bumped only on the first failure after a good read, so a file that stays missing keeps
        // one version.
        if (m_state->valid)
            ++m_state->version;
        m_state->valid = false;
        if (version)
            *version = m_state->version;
        return std::nullopt;
    }
    auto& seen = m_state->seen;
    // A changed host path counts as a change even when the stamps agree.
    bool same = m_state->valid && host == m_state->hostPath && now.st_ino == seen.st_ino && now.st_size == seen.st_size
        && now.st_mtim.tv_sec == seen.st_mtim.tv_sec && now.st_mtim.tv_nsec == seen.st_mtim.tv_nsec;
    if (!same) {
        auto read = readPropertyList(m_path);
        m_state->value = read ? std::optional<Value>(std::move(*read)) : std::nullopt;
        m_state->seen = now;
        m_state->hostPath = host;
        m_state->valid = true;
        ++m_state->version;
    }
    if (version)
        *version = m_state->version;
    return m_state->value;
}

void CachedPropertyList::forget()
{
    std::lock_guard guard(m_state->lock);
    // Only the flag drops; the next read parses the file again and bumps the version.
    m_state->valid = false;
}

namespace DeviceSettings {

    namespace {

        struct Cache {
            std::mutex lock;
            CachedPropertyList file { std::string(path) };
            std::atomic<bool> onlyWhenChanged { false };
            std::atomic<uint64_t> changes { 0 };
            // The dictionary last read, and the changes, root and file version it was read under.
            bool valid { false };
            Value value { Dictionary {} };
            uint64_t readChanges { 0 };
            uint64_t readRoot { 0 };
            uint64_t fileVersion { 0 };
            uint64_t generation { 0 };
        };

        // Never destroyed: a thread that reads a setting while the exit handlers run still finds it.
        Cache& cache()
        {
            static auto* s_cache = new Cache;
            return *s_cache;
        }

        // Runs with cache.lock held. A change counts as announced when changes or the root
        // generation differ from what the last refresh saw.
        void refreshLocked(Cache& cache)
        {
            uint64_t changes = cache.changes.load(std::memory_order_acquire);
            uint64_t root = deviceRootGeneration();
            bool told = changes != cache.readChanges || root != cache.readRoot;
            // With only-when-changed on and nothing announced, the file is not touched at all.
            if (cache.valid && !told && cache.onlyWhenChanged.load(std::memory_order_acquire))
                return;
            // A change within the file's time resolution could leave its stamp as it was.
            if (told)
                cache.file.forget();
            uint64_t version = 0;
            auto read = cache.file.read(&version);
            // A missing or non-dictionary file becomes an empty dictionary. The generation moves
            // only when the value is replaced: file version 3 seen twice with nothing announced
            // leaves it unchanged.
            if (!cache.valid || told || version != cache.fileVersion) {
                cache.value = read && read->isDictionary() ? std::move(*read) : Value(Dictionary {});
                cache.fileVersion = version;
                ++cache.generation;
            }
            cache.readChanges = changes;
            cache.readRoot = root;
            cache.valid = true;
        }

    }

    Value all()
    {
        auto& settings = cache();
        std::lock_guard guard(settings.lock);
        refreshLocked(settings);
        return settings.value;
    }

    uint64_t generation()
    {
        auto& settings = cache();
        std::lock_guard guard(settings.lock);
        refreshLocked(settings);
        return settings.generation;
    }

    void changed() { cache().changes.fetch_add(1, std::memory_order_acq_rel); }

    void readOnlyWhenChanged(bool enabled) { cache().onlyWhenChanged.store(enabled, std::memory_order_release); }

    namespace {

        // A process that starts afresh (a test) looks at the file again on every read until it observes.
        ProcessStateReset s_forgetObserving([] {
            readOnlyWhenChanged(false);
            changed();
        });

    }

    Value value(std::string_view key) { return all()[key]; }

    std::string string(std::string_view key, std::string_view fallback)
    {
        Value v = value(key);
        if (v.isString() || v.isNumber())
            return v.stringValue();
        return std::string(fallback);
    }

}

}
