// Stand-in for the Windows API: processes, pipes and waiting.
#pragma once

#include "winapi/standin/base.h"
