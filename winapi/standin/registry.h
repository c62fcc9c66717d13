// Stand-in for the Windows API: the registry (ANSI functions over the simulated hives).
#pragma once

#include "winapi/standin/base.h"
