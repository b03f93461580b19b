/*
 * Turns a named color into its red, green and blue parts. The constructor looks the index up in
 * mixOf and stores just the three bytes of the mix.
 */
#include "uiclass/icolor.h"

namespace {

struct Mix {
  std::uint8_t red, green, blue;
};

Mix mixOf(IColor::Color index) {
  switch (index) {
    case IColor::white:
      return {255, 255, 255};
    case IColor::black:
      return {0, 0, 0};
    // Background and neutral are fixed mixes here, equal to white and black; the system's color
    // settings are not consulted.
    case IColor::background:
      return {255, 255, 255};
    case IColor::blue:
      return {0, 0, 255};
    case IColor::red:
      return {255, 0, 0};
    case IColor::pink:
      return {255, 0, 255};
    case IColor::green:
      return {0, 255, 0};
    case IColor::cyan:
      return {0, 255, 255};
    case IColor::yellow:
      return {255, 255, 0};
    case IColor::neutral:
      return {0, 0, 0};
    case IColor::darkGray:
      return {128, 128, 128};
    case IColor::darkBlue:
      return {0, 0, 128};
    case IColor::darkRed:
      return {128, 0, 0};
    case IColor::darkPink:
      return {128, 0, 128};
    case IColor::darkGreen:
      return {0, 128, 0};
    case IColor::darkCyan:
      return {0, 128, 128};
    case IColor::brown:
      return {128, 128, 0};
    case IColor::paleGray:
      return {204, 204, 204};
  }
  // Reached when the index matches no case, for example a number cast to Color; such a color
  // becomes black.
  return {0, 0, 0};
}

}  // namespace

IColor::IColor(Color index) {
  const Mix m = mixOf(index);
  red_ = m.red;
  green_ = m.green;
  blue_ = m.blue;
}
