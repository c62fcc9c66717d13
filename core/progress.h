// Percentages reported while a file arrives.
#pragma once

#include <functional>

namespace Varnex::Core {

// Takes a percentage 0-100; may be empty, which reports nothing.
using Progress = std::function<void(int percent)>;

}  // namespace Varnex::Core
