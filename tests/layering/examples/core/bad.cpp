// Planted faults for the layering check's own test; never compiled.
#include <QString>
#include <QtCore/QObject>
#include <windows.h>
#include <string>
#include "core/log.h"
#include "platform/factories.h"
#include "winapi/windows_api.h"
