// ZTTSTINI: a module whose static initialisation asks the registry for its
// own handle and a string of its own while DosLoadModule is loading it.
#include <string>

#include "pm/modules.h"
#include "pm/resources.h"

namespace {

struct SelfQuery {
  HMODULE handle = NULLHANDLE;
  std::string text;
  SelfQuery() {
    if (DosQueryModuleHandle("ZTTSTINI", &handle) != NO_ERROR) return;
    text = pm::res::loadString(handle, 1).value_or("");
  }
};

const SelfQuery& selfQuery() {
  static const SelfQuery query;
  return query;
}

// Runs while the library loads.
[[maybe_unused]] const SelfQuery& atLoad = selfQuery();

}  // namespace

ZTEXPORT HMODULE iniHandle() { return selfQuery().handle; }
ZTEXPORT const char* iniText() { return selfQuery().text.c_str(); }

ZT_MODULE_EXPORTS(ZT_ENTRY(iniHandle, 1), ZT_ENTRY(iniText, 2))
