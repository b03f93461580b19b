/*
 * Accepts dates of three two-digit fields in the system's own order and separator. settings()
 * reads the national format once, and settingsFor turns it into a mask and field offsets. The
 * constructor hands the mask to ZMaskValidator, while isValid cuts the fields out at those offsets
 * and has IDate judge them.
 */
#include <string>

#include "national_settings.h"
#include "ztclass/zmaskvalidator.h"
#include "uiclass/idate.h"

ZDateValidator::Settings ZDateValidator::settingsFor(const IString& separator, long order) {
  Settings s;
  s.separator = separator;
  s.mask = "99" + separator + "99" + separator + "99";
  // Offsets of the three fields: the first stands at 0, the second after one
  // separator, the third after two.
  const int second = static_cast<int>(2 + separator.length());
  // With "-" second is 3 and third is 6; a two-character separator gives 4 and 8.
  const int third = 2 * second;
  switch (order) {
    case 0:
      s.monthPosition = 0;
      s.dayPosition = second;
      s.yearPosition = third;
      break;
    case 1:
      s.dayPosition = 0;
      s.monthPosition = second;
      s.yearPosition = third;
      break;
    case 2:
      s.yearPosition = 0;
      s.monthPosition = second;
      s.dayPosition = third;
      break;
    default:
      break;  // an unknown order leaves all three at 0
  }
  return s;
}

const ZDateValidator::Settings& ZDateValidator::settings() {
  // Filled on the first call and kept, so a later change in the system profile is not seen by the
  // running program.
  static const Settings instance = [] {
    const ztclass::NationalDateFormat format = ztclass::readNationalDateFormat();
    return settingsFor(format.separator, format.order);
  }();
  return instance;
}

bool ZDateValidator::isDate(const char* text, const Settings& s) {
  const IString whole(text);
  auto field = [&](int position) {
    return static_cast<int>(whole.subString(static_cast<std::size_t>(position), 2).asUnsigned());
  };
  // Two-digit years belong to the 1900s: "05" is checked as 1905.
  return IDate::isValid(field(s.monthPosition), field(s.dayPosition), field(s.yearPosition) + 1900);
}

ZDateValidator::ZDateValidator() : ZMaskValidator(settings().mask) {}

bool ZDateValidator::isValid(const char* text, int flag) const {
  return ZValidator::isValid(text, flag) && isDate(text, settings());
}
