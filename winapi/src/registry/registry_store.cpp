/*
 * Reads and changes hives stored as text files, under a lock shared between processes. Both paths
 * lock the hive's lock file, work out the file's version, and get the parsed hive from a cache
 * that is keyed by file path and valid for that version only. Reading hands out a snapshot of it.
 * Modifying edits a copy, completes it with system keys and identities, replaces the file, counts
 * the change, and caches the copy under the new version. Hives in the cache are never altered, so
 * snapshots stay as they were when later changes come.
 */
#include "winapi/src/registry/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "winapi/src/base/guarded.h"
#include "winapi/src/machine/machine.h"
#include "winapi/src/registry/registry_format.h"
#include "winapi/src/registry/registry_name.h"

namespace fs = std::filesystem;

namespace Varnex::WinApi::RegistryStore {
namespace {

// The lock has a file of its own because saving puts a new file in place of the text file: a lock
// on the old one would not keep out a process that opens the new one.
struct HiveFiles {
    Hive hive;
    fs::path text;
    fs::path lock;
    fs::path replacement;
};

HiveFiles FilesOf(Hive hive) {
    const fs::path folder = Machine::RegistryFolder();
    const std::string name = hive == Hive::LocalMachine ? "HKLM" : "HKCU";
    return {hive, folder / (name + ".txt"), folder / (name + ".lock"),
            folder / (name + ".txt.new")};
}

// Windows' own keys directly under HKLM, which no application can create.
void AddSystemKeys(Hive hive, RegistryNode& root) {
    if (hive != Hive::LocalMachine) return;
    // An existing key is found and left as it is, with its subkeys, values and spelling.
    for (const char* name : {"HARDWARE", "SAM", "SECURITY", "SOFTWARE", "SYSTEM"}) {
        bool created = false;
        root.FindOrCreate({name}, created);
    }
}

// What every process makes of the same hive: the system keys are there and every key has
// its identity. False when the identities ran out.
bool Complete(Hive hive, RegistryHive& contents) {
    // This has to come first, so that system keys added here get identities in the same pass. When
    // a change has removed SOFTWARE, it comes back empty and with a new identity.
    AddSystemKeys(hive, contents.root);
    return contents.root.IdentifySubKeys(contents.nextIdentity);
}

constexpr const char* NoIdentity = "no identity is left for a new key";

void Report(const fs::path& file, const std::string& reason) {
    std::fprintf(stderr, "varnex registry: %s: %s\n", file.c_str(), reason.c_str());
}

// What identifies one version of a hive file: a hand edit changes it; so does every
// change through the store, which also counts changes in the lock file, because a
// replaced file may reuse an inode within one timestamp tick.
struct Version {
    dev_t device = 0;
    ino_t inode = 0;
    // Stays -1 when there is no file, which tells a missing file from an empty one of size 0.
    off_t size = -1;
    timespec modified{};
    std::uint64_t changes = 0;

    bool operator==(const Version& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec && changes == other.changes;
    }

    std::uint64_t FileTime() const {
        if (size < 0) return 0;
        constexpr std::uint64_t SecondsFrom1601To1970 = 11644473600ull;
        // A FILETIME counts steps of 100 nanoseconds from 1601, a Unix time seconds from 1970. One
        // second and 500 nanoseconds after the 1970 epoch gives 11644473601 * 10000000 + 5. A hive
        // without a file gives 0.
        return (static_cast<std::uint64_t>(modified.tv_sec) + SecondsFrom1601To1970) * 10000000ull +
               static_cast<std::uint64_t>(modified.tv_nsec) / 100;
    }
};

// An flock on the hive's lock file, which also holds the count of changes so far.
class HiveLock {
public:
    // `operation` is LOCK_SH or LOCK_EX, and the call waits until the lock is granted. Each object
    // opens the file anew, so the lock also works between threads of one process. Failure is
    // reported and leaves fd at -1, so callers must check Held().
    HiveLock(const fs::path& path, int operation) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // ENOENT despite O_CREAT means that the folder is missing. It is created and the open
        // tried once more; if creating it failed, the second open reports the reason.
        if (fd < 0 && errno == ENOENT) {
            std::error_code ignored;
            fs::create_directories(path.parent_path(), ignored);
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        }
        if (fd < 0) {
            Report(path, std::strerror(errno));
            return;
        }
        while (::flock(fd, operation) != 0) {
            // A signal can interrupt the wait before the lock is granted, so it is simply tried
            // again.
            if (errno == EINTR) continue;
            Report(path, std::strerror(errno));
            ::close(fd);
            fd = -1;
            return;
        }
    }
    ~HiveLock() {
        // Closing the descriptor releases the flock with it.
        if (fd >= 0) ::close(fd);
    }
    // A copy would close the same descriptor a second time and could release the lock too early.
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

    bool Held() const { return fd >= 0; }

    std::uint64_t Changes() const {
        std::uint64_t changes = 0;
        // A new lock file is empty, so the short read counts as 0 changes. The number is stored in
        // the machine's own byte order.
        return ::pread(fd, &changes, sizeof changes, 0) == sizeof changes ? changes : 0;
    }

    // Reads the count and writes it back in two steps, so it needs the exclusive lock; otherwise
    // two writers could store the same number.
    bool CountChange() const {
        const std::uint64_t changes = Changes() + 1;
        return ::pwrite(fd, &changes, sizeof changes, 0) == sizeof changes;
    }

private:
    int fd = -1;
};

Version CurrentVersion(const HiveFiles& files, const HiveLock& lock) {
    Version version;
    version.changes = lock.Changes();
    struct stat status {};
    // When stat fails, the file fields keep their defaults and the version stands for a hive
    // without a file.
    if (::stat(files.text.c_str(), &status) == 0) {
        version.device = status.st_dev;
        version.inode = status.st_ino;
        version.size = status.st_size;
        version.modified = status.st_mtim;
    }
    return version;
}

struct CachedHive {
    Version version;
    std::shared_ptr<const RegistryHive> contents;
};

// Guards the map within this process only; the hive files are guarded by HiveLock. It is not held
// while parsing, so two readers may parse the same version, and the later one replaces the entry
// with equal contents.
std::mutex cacheLock;
std::map<fs::path, CachedHive> cache;

// The hive as this version of its file holds it: from the cache, else parsed.
std::shared_ptr<const RegistryHive> Load(const HiveFiles& files, const Version& version) {
    {
        std::lock_guard<std::mutex> guard(cacheLock);
        const auto found = cache.find(files.text);
        if (found != cache.end() && found->second.version == version) {
            return found->second.contents;
        }
    }
    // A hive without a file is empty; a file is read and must hold a hive.
    std::optional<RegistryHive> parsed(std::in_place);
    if (version.size >= 0) {
        std::string text;
        std::FILE* file = std::fopen(files.text.c_str(), "rb");
        if (!file) {
            Report(files.text, std::strerror(errno));
            return nullptr;
        }
        char buffer[65536];
        std::size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
        const bool failed = std::ferror(file);
        std::fclose(file);
        if (failed) {
            Report(files.text, "read error");
            return nullptr;
        }
        std::string error;
        parsed = RegistryFormat::Parse(text, error);
        if (!parsed) {
            Report(files.text, error);
            return nullptr;
        }
    }
    // Runs for a hive without a file too, so an empty HKLM still shows its system keys. The
    // identities given here are not written back; they follow from the text alone until a change
    // saves them.
    if (!Complete(files.hive, *parsed)) {
        Report(files.text, NoIdentity);
        return nullptr;
    }
    auto contents = std::make_shared<const RegistryHive>(std::move(*parsed));
    std::lock_guard<std::mutex> guard(cacheLock);
    cache[files.text] = {version, contents};
    return contents;
}

// Writes the whole hive beside the old file and renames it over it, so that a reader
// never sees half a file. No fsync: the simulated machine needs no crash safety.
bool Save(const HiveFiles& files, const RegistryHive& contents) {
    const std::string text = RegistryFormat::Write(contents);
    std::FILE* file = std::fopen(files.replacement.c_str(), "wb");
    if (!file) {
        Report(files.replacement, std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose is called first so that the file is closed even after a short write. It also flushes
    // buffered data, so its own failure counts as a write error.
    if (std::fclose(file) != 0 || !written) {
        Report(files.replacement, "write error");
        return false;
    }
    if (std::rename(files.replacement.c_str(), files.text.c_str()) != 0) {
        Report(files.text, std::strerror(errno));
        return false;
    }
    return true;
}

Snapshot SnapshotOf(std::shared_ptr<const RegistryHive> contents, const Version& version) {
    // The root shares the life of the whole hive.
    return {std::shared_ptr<const RegistryNode>(contents, &contents->root), version.FileTime()};
}

}  // namespace

DWORD Read(Hive hive, Snapshot& snapshot) {
    return Guarded(ERROR_CANTREAD, [&] {
        const HiveFiles files = FilesOf(hive);
        const HiveLock lock(files.lock, LOCK_SH);
        if (!lock.Held()) return ERROR_CANTREAD;
        // The version is taken under the shared lock, so no change through the store can come
        // between it and the loading of the contents.
        const Version version = CurrentVersion(files, lock);
        auto contents = Load(files, version);
        if (!contents) return ERROR_CANTREAD;
        snapshot = SnapshotOf(std::move(contents), version);
        return ERROR_SUCCESS;
    });
}

DWORD Modify(Hive hive, const std::function<DWORD(RegistryNode& root)>& change, Snapshot* saved) {
    return Guarded(ERROR_CANTWRITE, [&] {
        const HiveFiles files = FilesOf(hive);
        const HiveLock lock(files.lock, LOCK_EX);
        if (!lock.Held()) return ERROR_CANTWRITE;
        const auto current = Load(files, CurrentVersion(files, lock));
        if (!current) return ERROR_CANTREAD;

        // The loaded hive is shared with the cache and with snapshots, so the change works on a
        // full copy. If `change` fails halfway, the copy is dropped and nothing else has seen it.
        RegistryHive changed = *current;
        if (const DWORD result = change(changed.root); result != ERROR_SUCCESS) return result;
        // Keys that `change` created still have identity 0 and must get theirs before the hive is
        // written.
        if (!Complete(hive, changed)) {
            Report(files.text, NoIdentity);
            return ERROR_CANTWRITE;
        }
        if (!Save(files, changed) || !lock.CountChange()) return ERROR_CANTWRITE;

        // Taken again after both the rename and the count, as each alters the version. With the
        // earlier one, the next read would miss the cache and parse the file again.
        const Version version = CurrentVersion(files, lock);
        auto contents = std::make_shared<const RegistryHive>(std::move(changed));
        if (saved) *saved = SnapshotOf(contents, version);
        std::lock_guard<std::mutex> guard(cacheLock);
        cache[files.text] = {version, std::move(contents)};
        return ERROR_SUCCESS;
    });
}

// Any failure, be it an unreadable hive, a path with a leading backslash, a missing key or value,
// or another type, gives nothing. `snapshot` keeps the hive alive while the pointers into it are
// used.
std::optional<std::string> ReadString(Hive hive, const std::string& keyPath,
                                      const std::string& valueName) {
    Snapshot snapshot;
    if (Read(hive, snapshot) != ERROR_SUCCESS) return std::nullopt;
    const auto path = RegistryName::SplitPath(keyPath);
    const RegistryNode* key = path ? snapshot.root->Find(*path) : nullptr;
    const RegistryValue* value = key ? key->FindValue(valueName) : nullptr;
    if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return std::nullopt;
    // Going through c_str() ends the text at its first zero, so stored "abc\0" and "abc" both give
    // "abc".
    return std::string(value->data.c_str());
}

}  // namespace Varnex::WinApi::RegistryStore
