// Planted faults for the layering check's own test; never compiled.
#include <winhttp.h>
#include <QFile>
#include "core/log.h"
#include "platform/scoped_handle.h"
#include "winapi/windows_api.h"
#include "winapi/src/base/handles.h"
#include "qdependent/json.h"
