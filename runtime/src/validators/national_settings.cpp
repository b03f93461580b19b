#include "national_settings.h"

namespace ztclass {

NationalDateFormat readNationalDateFormat() { return {}; }

}  // namespace ztclass
