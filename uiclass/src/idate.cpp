/*
 * Calendar checks under the Gregorian leap-year rule: 1900 is not a leap year, 2000 is.
 */
#include "uiclass/idate.h"

bool IDate::isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int IDate::daysInMonth(int month, int year) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// A month outside 1 to 12 has 0 days, so no day can pass both day tests.
bool IDate::isValid(int month, int day, int year) { return year >= 1 && day >= 1 && day <= daysInMonth(month, year); }
