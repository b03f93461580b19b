// Identification of the platform stand-in library.
#include "pm/base.h"

ZTEXPORT const char* pmPlatformName() { return "pmplatform"; }
