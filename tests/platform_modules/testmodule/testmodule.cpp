// A small library of the project's own, loaded by module name in the tests.
#include <cstring>

#include "pm/modules.h"
#include "pm/resources.h"

ZTEXPORT LONG tmAdd(LONG a, LONG b) { return a + b; }
ZTEXPORT const char* tmName() { return "ZTTSTMOD"; }

// Reads a string of its own module, as the system's libraries find their
// resources: through their own module handle.
ZTEXPORT LONG tmOwnString(ULONG id, char* buffer, ULONG cb) {
  HMODULE self = NULLHANDLE;
  if (DosQueryModuleHandle("ZTTSTMOD", &self) != NO_ERROR) return -1;
  auto text = pm::res::loadString(self, id);
  if (!text || text->size() + 1 > cb) return -2;
  std::memcpy(buffer, text->c_str(), text->size() + 1);
  return static_cast<LONG>(text->size());
}

ZT_MODULE_EXPORTS(ZT_ENTRY(tmAdd, 1), ZT_ENTRY(tmName, 2), ZT_ENTRY(tmOwnString, 10))
