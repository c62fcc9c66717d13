// Planted faults for the layering check's own test; never compiled.
#include "qdependent/core_connector.h"
#include "platform/web_browser.h"
