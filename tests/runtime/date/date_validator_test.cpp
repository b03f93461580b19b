// The date validator with its class-wide settings read from the system
// profile. The settings are made on first use, so this program sets the
// national format before any date validator exists.
#include <gtest/gtest.h>

#include "testsupport/field_fixture.h"
#include "pm/profile.h"
#include "ztclass/zmaskvalidator.h"

namespace {

class DateField : public FieldTest {
 protected:
  static void SetUpTestSuite() {
    pm::prf::setNationalDate(".", 1);  // day, month, year with full stops
  }
};

}  // namespace

TEST_F(DateField, NationalFormatGivesMaskPositionsAndValidity) {
  const ZDateValidator::Settings& s = ZDateValidator::settings();
  EXPECT_EQ(s.separator, IString("."));
  EXPECT_EQ(s.mask, IString("99.99.99"));
  EXPECT_EQ(s.dayPosition, 0);
  EXPECT_EQ(s.monthPosition, 3);
  EXPECT_EQ(s.yearPosition, 6);
  // Later changes of the profile do not change the class-wide settings.
  pm::prf::setNationalDate("/", 0);
  EXPECT_EQ(&ZDateValidator::settings(), &s);
  EXPECT_EQ(ZDateValidator::settings().mask, IString("99.99.99"));

  ZDateValidator date;
  EXPECT_EQ(date.mask(), IString("99.99.99"));
  EXPECT_EQ(date.validatesWholeText, 1);
  EXPECT_TRUE(date.isValid("31.12.99", 0));
  EXPECT_FALSE(date.isValid("31.02.99", 0));
  EXPECT_TRUE(date.isValid("29.02.96", 0));
  EXPECT_FALSE(date.isValid("  .  .  ", 0));
}

TEST_F(DateField, TypedThroughTheMask) {
  ZDateValidator date;
  date.handleEventsFor(field.get());
  IString templ;
  date.fill(templ);
  field->setText(templ);
  focusField();
  user.type("3112x99");
  EXPECT_EQ(text(), "31.12.99");
  EXPECT_EQ(alarmCount(), 1u);
  EXPECT_TRUE(date.isValid(text().c_str(), 0));
}
