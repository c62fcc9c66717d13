// Planted faults for the layering check's own test; never compiled.
#include "winapi/src/base/handles.h"
#include "core/log.h"
