// The system's national date format, as the date validator needs it.
#pragma once

#include <string>

namespace ztclass {

struct NationalDateFormat {
  std::string separator = "-";  // "sDate"
  long order = 0;               // "iDate": 0 month-day-year, 1 day-month-year, 2 year-month-day
};

// Reads "sDate" and "iDate" of "PM_National" from the system profile; what
// cannot be read keeps the defaults ("-" and 0).
NationalDateFormat readNationalDateFormat();

}  // namespace ztclass
