/*
 * Runs a table of month, day and year triples through the validity check, including the century
 * rule: 29 February fails in 1900 and passes in 2000, which is divisible by 400.
 */
#include "uiclass/idate.h"

#include <gtest/gtest.h>

TEST(IDate, GregorianValidity) {
  struct Case {
    int month, day, year;
    bool valid;
  };
  const Case cases[] = {
      {12, 31, 1999, true}, {2, 31, 1999, false}, {2, 29, 1996, true}, {2, 29, 1999, false},
      {2, 29, 1900, false}, {2, 29, 2000, true},  {4, 30, 1999, true}, {4, 31, 1999, false},
      {0, 10, 1999, false}, {13, 1, 1999, false}, {1, 0, 1999, false}, {1, 1, 1900, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IDate::isValid(c.month, c.day, c.year), c.valid) << c.month << "/" << c.day << "/" << c.year;
}
