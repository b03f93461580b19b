#include "national_settings.h"

#include <array>

#include "pm/profile.h"

namespace ztclass {

NationalDateFormat readNationalDateFormat() {
  NationalDateFormat format;
  std::array<char, 32> separator{};
  const ULONG copied = PrfQueryProfileString(HINI_SYSTEMPROFILE, "PM_National", "sDate", "", separator.data(),
                                             static_cast<ULONG>(separator.size()));
  // An empty or missing separator could not be read: keep "-".
  if (copied > 1 && separator[0] != '\0') format.separator = separator.data();
  format.order = PrfQueryProfileInt(HINI_SYSTEMPROFILE, "PM_National", "iDate", 0);
  return format;
}

}  // namespace ztclass
