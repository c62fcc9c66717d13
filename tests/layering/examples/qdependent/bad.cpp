// Planted faults for the layering check's own test; never compiled.
#include <QWidget>
#include "platform/factories.h"
#include "branch/main_window.h"
#include "winapi/windows_api.h"
