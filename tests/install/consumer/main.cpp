// Links the installed ZTCLASS and uses a validator the way generated code does.
#include <cstdio>

#include "ztclass/zvalidator.h"

int main() {
  ZNumericValidator numbers;
  numbers.enableSign(1);
  if (!numbers.isValid("-12", 0) || numbers.isValid("-1-2", 0)) {
    std::puts("numeric validator gave a wrong answer");
    return 1;
  }
  std::puts("installed library linked and answered");
  return 0;
}
