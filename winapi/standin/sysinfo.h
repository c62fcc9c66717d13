// Stand-in for the Windows API: time, GUIDs, text conversion, shell folders, versions,
// user name, process token and the shell.
#pragma once

#include "winapi/standin/base.h"
