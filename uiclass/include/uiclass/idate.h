// IDate: calendar checks of the class library.
#pragma once

class IDate {
 public:
  // True when (month, day, year) names a day of the Gregorian calendar.
  static bool isValid(int month, int day, int year);
  static bool isLeapYear(int year);
  static int daysInMonth(int month, int year);  // 0 for a month outside 1..12
};
