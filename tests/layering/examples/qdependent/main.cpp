// The composition root may see every layer; never compiled.
#include "branch/main_window.h"
#include "platform/factories.h"
