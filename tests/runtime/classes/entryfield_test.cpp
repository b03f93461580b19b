// ZEntryField with and without a validator, typed into as a person does.
#include <gtest/gtest.h>

#include "classes_fixture.h"
#include "classes_test_ids.h"
#include "uiclass/iexception.h"
#include "ztclass/zentryfield.h"
#include "ztclass/zmaskvalidator.h"

namespace {

using classes_test::ClientTest;
using EntryField = ClientTest;

// The window id under which the simulated user finds the field.
constexpr USHORT kField = 10;

TEST_F(EntryField, WithoutAValidatorNothingValidatesAndTheTextIsAsTyped) {
  ZEntryField field(kField, client.get(), client.get(), IRectangle(0, 0, 200, 20));
  EXPECT_EQ(field.validator(), nullptr);
  EXPECT_FALSE(field.validate(0)) << "an empty text";
  user.typeInto(kField, "any text");
  EXPECT_EQ(field.text().str(), "any text");
  EXPECT_FALSE(field.validate(0));
}

TEST_F(EntryField, TheResourceConstructorSetsTheTextAndNoValidator) {
  ZEntryField field(kField, client.get(), client.get(), IRectangle(0, 0, 200, 20),
                    IResourceId(CT_STR_FIELD, classes_test::testLibrary()));
  EXPECT_EQ(field.text().str(), "12-34");
  EXPECT_EQ(field.validator(), nullptr);
  // Id 999 names no string in the test library, so the constructor throws. This field uses window
  // id 11, as 10 is taken by the field above.
  EXPECT_THROW(ZEntryField(kField + 1, client.get(), client.get(), IRectangle(0, 0, 200, 20),
                           IResourceId(999, classes_test::testLibrary())),
               IResourceNotFound);
}

TEST_F(EntryField, AMaskValidatorKeepsTheFixedCharactersInTheText) {
  ZEntryField field(kField, client.get(), client.get(), IRectangle(0, 0, 200, 20));
  ZMaskValidator mask("99-99");
  // Two separate connections: handleEventsFor lets the mask see the typing, while setValidator
  // makes it the one that field.validate asks.
  mask.handleEventsFor(&field);
  field.setValidator(&mask);
  IString shape;
  // For the mask 99-99 the template has a blank for each digit and keeps the dash: two blanks, a
  // dash, two blanks.
  mask.fill(shape);
  field.setText(shape);  // the program puts the template in, the validator's fill is not applied by setText
  EXPECT_EQ(field.text().str(), "  -  ");
  EXPECT_FALSE(field.validate(0));

  user.focus(kField);
  // 1 and 2 take the first two places, A is refused, and 3 and 4 land behind the dash, which gives
  // 12-34 and exactly one alarm.
  user.type("12A34");  // the letter is refused with the alarm
  EXPECT_EQ(field.text().str(), "12-34");
  EXPECT_TRUE(field.validate(0));
  EXPECT_EQ(pm::driver::alarms().size(), 1u);
}

TEST_F(EntryField, ValidateAsksTheValidatorItWasGiven) {
  ZEntryField field(kField, client.get(), client.get(), IRectangle(0, 0, 200, 20));
  ZNumericValidator numbers;
  numbers.handleEventsFor(&field);
  field.setValidator(&numbers);
  EXPECT_EQ(field.validator(), &numbers);
  EXPECT_TRUE(field.validate(0)) << "an empty text is a number for the numeric validator";
  // The leading minus, 1 and 2 are accepted; x and the minus at the end are refused, leaving -12.
  user.typeInto(kField, "-1x2-");
  EXPECT_EQ(field.text().str(), "-12");
  EXPECT_TRUE(field.validate(0));
  field.setText("1-2");  // set by the program, past the validator
  EXPECT_FALSE(field.validate(0));
  field.setValidator(nullptr);
  EXPECT_FALSE(field.validate(0));
}

}  // namespace
