/*
 * Packs two shorts into a pointer-sized MPARAM, unpacks them and pins both type sizes.
 */
#include <gtest/gtest.h>

#include "pm/base.h"

TEST(MessageParameters, TwoShortsRoundTrip) {
  MPARAM mp = MPFROM2SHORT(0x1234, 0xABCD);
  EXPECT_EQ(SHORT1FROMMP(mp), 0x1234);
  EXPECT_EQ(SHORT2FROMMP(mp), 0xABCD);
  EXPECT_EQ(sizeof(MPARAM), sizeof(void*));
  EXPECT_EQ(sizeof(HWND), 4u);
}
