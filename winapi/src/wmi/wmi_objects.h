// The simulated WMI: a locator that connects to the machine's ROOT\CIMV2, whose queries
// answer from the machine's WMI instances (Machine::WmiPropertyValues).
#pragma once

#include "winapi/windows_api.h"

namespace Varnex::WinApi::Wmi {

// A new locator with one reference, or nothing when memory runs out.
IUnknown* NewLocator() noexcept;

}  // namespace Varnex::WinApi::Wmi
