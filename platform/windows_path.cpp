#include "platform/windows_path.h"

#include <algorithm>
#include <cwctype>
#include <string_view>

namespace Varnex::Platform {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "X:", or "\\name" up to the next separator; empty when the path has none.
std::wstring RootName(const std::wstring& path) {
    if (path.size() >= 2 && path[1] == L':' &&
        ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'))) {
        return path.substr(0, 2);
    }
    if (path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2])) {
        std::size_t end = 2;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        return path.substr(0, end);
    }
    return {};
}

bool SameRootName(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towupper(a[i]) != std::towupper(b[i])) return false;
    }
    return true;
}

}  // namespace

std::wstring AppendWindowsPath(const std::wstring& base, const std::wstring& relative) {
    const std::wstring relativeRoot = RootName(relative);
    const std::wstring rest = relative.substr(relativeRoot.size());
    const bool rooted = !rest.empty() && IsSeparator(rest[0]);
    if (!relativeRoot.empty() && (rooted || !SameRootName(relativeRoot, RootName(base)))) {
        return relative;
    }
    if (rooted) return RootName(base) + rest;
    const std::wstring baseRoot = RootName(base);
    const bool needsSeparator = base.size() > baseRoot.size() && !IsSeparator(base.back());
    return base + (needsSeparator ? L"\\" : L"") + rest;
}

bool StaysInsideFolder(const std::wstring& relative) {
    if (!relative.empty() && IsSeparator(relative[0])) return false;
    if (relative.find(L':') != std::wstring::npos) return false;
    for (std::size_t start = 0; start <= relative.size();) {
        std::size_t end = start;
        while (end < relative.size() && !IsSeparator(relative[end])) ++end;
        const std::wstring_view part(relative.data() + start, end - start);
        const bool dotsAndBlanks = part.find_first_not_of(L". ") == std::wstring_view::npos;
        if (dotsAndBlanks && std::count(part.begin(), part.end(), L'.') >= 2) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace Varnex::Platform
