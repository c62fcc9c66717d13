// Process attribute lists, kept in the caller's memory: a header, then one entry per
// attribute. The values stay the caller's.
#include "winapi/src/process/attribute_list.h"

#include <new>

#include "winapi/src/base/fail.h"

struct PROC_THREAD_ATTRIBUTE_LIST {
    DWORD capacity;
    DWORD count;
};

namespace {

using Varnex::WinApi::Fail;

struct Attribute {
    DWORD_PTR number;
    PVOID value;
    SIZE_T size;
};

SIZE_T SizeFor(DWORD count) {
    return sizeof(PROC_THREAD_ATTRIBUTE_LIST) + SIZE_T{count} * sizeof(Attribute);
}

Attribute* Attributes(PROC_THREAD_ATTRIBUTE_LIST& list) {
    return reinterpret_cast<Attribute*>(&list + 1);
}

const Attribute* Find(const PROC_THREAD_ATTRIBUTE_LIST& list, DWORD_PTR number) {
    const Attribute* attributes = reinterpret_cast<const Attribute*>(&list + 1);
    for (DWORD i = 0; i < list.count; ++i) {
        if (attributes[i].number == number) return &attributes[i];
    }
    return nullptr;
}

}  // namespace

namespace Varnex::WinApi::AttributeList {

std::optional<std::vector<HANDLE>> HandleList(const PROC_THREAD_ATTRIBUTE_LIST& list) {
    const Attribute* handles = Find(list, PROC_THREAD_ATTRIBUTE_HANDLE_LIST);
    if (!handles) return std::nullopt;
    const auto* first = static_cast<const HANDLE*>(handles->value);
    return std::vector<HANDLE>(first, first + handles->size / sizeof(HANDLE));
}

}  // namespace Varnex::WinApi::AttributeList

BOOL WINAPI InitializeProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST lpAttributeList,
                                              DWORD dwAttributeCount, DWORD dwFlags,
                                              PSIZE_T lpSize) {
    if (!lpSize || dwFlags != 0) return Fail(ERROR_INVALID_PARAMETER);
    const SIZE_T needed = SizeFor(dwAttributeCount);
    const bool fits = lpAttributeList && *lpSize >= needed;
    *lpSize = needed;
    if (!fits) return Fail(ERROR_INSUFFICIENT_BUFFER);
    new (lpAttributeList) PROC_THREAD_ATTRIBUTE_LIST{dwAttributeCount, 0};
    return TRUE;
}

BOOL WINAPI UpdateProcThreadAttribute(LPPROC_THREAD_ATTRIBUTE_LIST lpAttributeList, DWORD dwFlags,
                                      DWORD_PTR Attribute, PVOID lpValue, SIZE_T cbSize,
                                      PVOID lpPreviousValue, PSIZE_T lpReturnSize) {
    if (!lpAttributeList || dwFlags != 0 || lpPreviousValue || lpReturnSize) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (Attribute != PROC_THREAD_ATTRIBUTE_HANDLE_LIST) return Fail(ERROR_NOT_SUPPORTED);
    if (cbSize % sizeof(HANDLE) != 0 || (cbSize > 0 && !lpValue)) return Fail(ERROR_BAD_LENGTH);
    if (lpAttributeList->count == lpAttributeList->capacity) return Fail(ERROR_GEN_FAILURE);
    if (Find(*lpAttributeList, Attribute)) return Fail(ERROR_OBJECT_NAME_EXISTS);
    new (&Attributes(*lpAttributeList)[lpAttributeList->count++])::Attribute{Attribute, lpValue,
                                                                             cbSize};
    return TRUE;
}

void WINAPI DeleteProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST lpAttributeList) {
    // Nothing was taken beyond the caller's memory; an emptied list holds no attribute.
    if (lpAttributeList) lpAttributeList->count = 0;
}
