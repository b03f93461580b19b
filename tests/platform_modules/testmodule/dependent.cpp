// ZTTSTDEP: a module with neither exports nor resources of its own that
// links ZTTSTLNK, whose table must not be taken for its own.
#include "pm/base.h"

extern "C" LONG lnkMagic();

ZTEXPORT LONG depMagic() { return lnkMagic() + 1; }
