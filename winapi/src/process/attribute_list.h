// What CreateProcessW reads from a process attribute list.
#pragma once

#include <optional>
#include <vector>

#include "winapi/windows_api.h"

namespace Varnex::WinApi::AttributeList {

// The handles of PROC_THREAD_ATTRIBUTE_HANDLE_LIST; nothing when the list has none.
std::optional<std::vector<HANDLE>> HandleList(const PROC_THREAD_ATTRIBUTE_LIST& list);

}  // namespace Varnex::WinApi::AttributeList
