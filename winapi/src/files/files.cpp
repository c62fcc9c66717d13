// File attributes and folder listings of the simulated drive.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "winapi/src/base/fail.h"
#include "winapi/src/base/guarded.h"
#include "winapi/src/base/handles.h"
#include "winapi/src/files/file_facts.h"
#include "winapi/src/files/wildcard.h"
#include "winapi/src/machine/machine.h"
#include "winapi/src/registry/registry_name.h"
#include "winapi/src/text/text.h"
#include "winapi/windows_api.h"

namespace fs = std::filesystem;
using namespace Varnex::WinApi;

namespace {

// The entries one FindFirstFileW found, handed out one by one.
class Listing final : public Handles::Object {
public:
    // Takes a finished list, so files created or removed later do not change what the search hands
    // out.
    explicit Listing(std::vector<WIN32_FIND_DATAW> entries) : entries_(std::move(entries)) {}

    // False after the last one.
    bool Next(WIN32_FIND_DATAW& entry) {
        // Threads may share a search handle; the lock keeps two of them from taking the same
        // entry.
        std::lock_guard<std::mutex> guard(lock_);
        if (next_ == entries_.size()) return false;
        entry = entries_[next_++];
        return true;
    }

private:
    std::mutex lock_;
    const std::vector<WIN32_FIND_DATAW> entries_;
    std::size_t next_ = 0;
};

using Entries = std::vector<WIN32_FIND_DATAW>;

// Tells two failures apart: a null path is ERROR_INVALID_PARAMETER, text that does not convert is
// ERROR_INVALID_NAME.
std::optional<std::string> Utf8Path(LPCWSTR path, DWORD& error) {
    auto utf8 = path ? Text::WideToUtf8(path) : std::nullopt;
    if (!utf8) error = path ? ERROR_INVALID_NAME : ERROR_INVALID_PARAMETER;
    return utf8;
}

// Adds the entry unless its name does not fit WIN32_FIND_DATAW.
void Add(Entries& entries, const std::string& name, const FileFacts& facts) {
    const std::wstring wide = Text::Utf8ToWide(name, Text::Invalid::Replace).value_or(L"");
    // cFileName has room for MAX_PATH characters including the terminator, so a name may have at
    // most MAX_PATH - 1. The entry is dropped without an error, which can leave the list empty.
    if (wide.empty() || wide.size() >= MAX_PATH) return;
    WIN32_FIND_DATAW entry{};
    entry.dwFileAttributes = facts.attributes;
    entry.ftCreationTime = facts.created;
    entry.ftLastAccessTime = facts.accessed;
    entry.ftLastWriteTime = facts.written;
    // A size of 5 GiB, for example, splits into 1 here and 1073741824 in the low half.
    entry.nFileSizeHigh = static_cast<DWORD>(facts.size >> 32);
    entry.nFileSizeLow = static_cast<DWORD>(facts.size);
    std::wmemcpy(entry.cFileName, wide.c_str(), wide.size() + 1);
    entries.push_back(entry);
}

// The one entry a name without wildcards finds. The drive's root has no name to find.
std::optional<Entries> Named(const fs::path& host, DWORD& error) {
    if (host == Machine::DriveC()) {
        error = ERROR_FILE_NOT_FOUND;
        return std::nullopt;
    }
    const auto facts = FactsOf(host, error);
    if (!facts) return std::nullopt;
    Entries entries;
    Add(entries, host.filename().u8string(), *facts);
    return entries;
}

// The entries of `folder` that match `pattern`: "." and ".." first (none at the drive's
// root, which has no parent), then the others in name order.
std::optional<Entries> Matching(const fs::path& folder, const std::string& pattern, DWORD& error) {
    const auto self = FactsOf(folder, error);
    if (!self) {
        // Replaces whatever FactsOf reported: in a pattern search the folder is only the way to
        // the names, so failing to reach it is a missing path.
        error = ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    if (!(self->attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = ERROR_INVALID_NAME;  // as Wine answers "C:\file.txt\*"
        return std::nullopt;
    }
    Entries entries;
    if (folder != Machine::DriveC()) {
        DWORD ignored = ERROR_SUCCESS;
        if (Wildcard::Matches(pattern, ".")) Add(entries, ".", *self);
        // A parent that cannot be examined only costs the ".." entry, so its error is kept away
        // from the caller's.
        const auto parent = FactsOf(folder.parent_path(), ignored);
        if (parent && Wildcard::Matches(pattern, "..")) Add(entries, "..", *parent);
    }
    std::vector<std::string> names;
    std::error_code unreadable;
    // With the error_code overloads, a folder that cannot be read ends the loop instead of
    // throwing, and the names gathered so far are still used.
    for (fs::directory_iterator entry(folder, unreadable), end; !unreadable && entry != end;
         entry.increment(unreadable)) {
        std::string name = entry->path().filename().u8string();
        if (Wildcard::Matches(pattern, name)) names.push_back(std::move(name));
    }
    // The host lists names in no particular order, so they are sorted to give the same sequence
    // each time.
    std::sort(names.begin(), names.end(), [](const std::string& left, const std::string& right) {
        return RegistryName::Compare(left, right) < 0;
    });
    for (const std::string& name : names) {
        DWORD gone = ERROR_SUCCESS;  // removed since it was listed: left out
        if (const auto facts = FactsOf(folder / fs::u8path(name), gone)) Add(entries, name, *facts);
    }
    return entries;
}

// What FindFirstFileW finds for `path`.
std::optional<Entries> Find(LPCWSTR path, DWORD& error) {
    const auto utf8 = Utf8Path(path, error);
    if (!utf8) return std::nullopt;
    // Splits the path before its last part. "C:\logs\*.txt" gives nameStart 8 and the folder
    // "C:\logs\", "C:*.txt" gives 2 and "C:", and a bare "*.txt" gives 0 and ".".
    const std::size_t separator = utf8->find_last_of("\\/");
    const std::size_t nameStart = separator != std::string::npos           ? separator + 1
                                  : utf8->size() >= 2 && (*utf8)[1] == ':' ? 2
                                                                           : 0;
    const std::string pattern = utf8->substr(nameStart);
    // A path that ends in a separator leaves no name to look for, so "C:\logs\" is not found even
    // when the folder exists.
    if (pattern.empty()) {
        error = ERROR_FILE_NOT_FOUND;
        return std::nullopt;
    }
    // Without wildcards the whole path is one entry to look up, and no folder has to be listed.
    if (!Wildcard::HasWildcards(pattern)) {
        const auto host = Machine::HostPath(*utf8, error);
        return host ? Named(*host, error) : std::nullopt;
    }
    const std::string folder = nameStart > 0 ? utf8->substr(0, nameStart) : ".";
    const auto host = Machine::HostPath(folder, error);
    return host ? Matching(*host, pattern, error) : std::nullopt;
}

HANDLE FailedSearch(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

// Each step runs only if the one before it succeeded, and the one that fails leaves its number in
// error, so a single check at the end covers them all.
DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
    return GuardedCall(INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND, [&] {
        DWORD error = ERROR_SUCCESS;
        const auto path = Utf8Path(lpFileName, error);
        const auto host = path ? Machine::HostPath(*path, error) : std::nullopt;
        const auto facts = host ? FactsOf(*host, error) : std::nullopt;
        if (!facts) {
            SetLastError(error);
            return INVALID_FILE_ATTRIBUTES;
        }
        return facts->attributes;
    });
}

HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
    return GuardedCall(INVALID_HANDLE_VALUE, ERROR_PATH_NOT_FOUND, [&] {
        if (!lpFindFileData) return FailedSearch(ERROR_INVALID_PARAMETER);
        DWORD error = ERROR_SUCCESS;
        auto entries = Find(lpFileName, error);
        if (!entries) return FailedSearch(error);
        // An empty list is no failure of Find: nothing matched, or the names did not fit. It must
        // be caught here because the result of the first Next is not checked.
        if (entries->empty()) return FailedSearch(ERROR_FILE_NOT_FOUND);
        const auto listing = std::make_shared<Listing>(std::move(*entries));
        // The first entry goes out with the handle, so FindNextFileW carries on with the second.
        listing->Next(*lpFindFileData);
        return Handles::Add(listing);
    });
}

BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
    return GuardedCall(FALSE, ERROR_INVALID_HANDLE, [&] {
        const auto listing = Handles::FindAs<Listing>(hFindFile);
        if (!listing) return Fail(ERROR_INVALID_HANDLE);
        if (!lpFindFileData) return Fail(ERROR_INVALID_PARAMETER);
        // Once the entries are used up, further calls keep failing this way because next_ stays at
        // the end. The handle remains open until FindClose.
        return listing->Next(*lpFindFileData) ? TRUE : Fail(ERROR_NO_MORE_FILES);
    });
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
    return GuardedCall(FALSE, ERROR_INVALID_HANDLE, [&] {
        // The removal names its type, so a handle of another kind, such as an open file, is
        // refused.
        return Handles::RemoveAs<Listing>(hFindFile) ? TRUE : Fail(ERROR_INVALID_HANDLE);
    });
}
