// ZTTSTLNK: a module the test program links directly, so that it is in the
// process before anyone loads it by name.
#include "pm/modules.h"

ZTEXPORT LONG lnkMagic() { return 4711; }

ZT_MODULE_EXPORTS(ZT_ENTRY(lnkMagic, 1))
