// IColor: a colour as red, green and blue, and the colour indexes of the
// window system's default palette.
#pragma once

#include <cstdint>

class IColor {
 public:
  // Indexes of the default palette, as the window system numbers them.
  enum Color {
    white = -2,
    black = -1,
    background = 0,
    blue = 1,
    red = 2,
    pink = 3,
    green = 4,
    cyan = 5,
    yellow = 6,
    neutral = 7,
    darkGray = 8,
    darkBlue = 9,
    darkRed = 10,
    darkPink = 11,
    darkGreen = 12,
    darkCyan = 13,
    brown = 14,
    paleGray = 15,
  };

  IColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) : red_(red), green_(green), blue_(blue) {}
  // The RGB value the index stands for in the default palette.
  IColor(Color index);  // NOLINT: an index converts to its colour

  std::uint8_t redMix() const { return red_; }
  std::uint8_t greenMix() const { return green_; }
  std::uint8_t blueMix() const { return blue_; }
  // 0x00RRGGBB, the window system's RGB long.
  unsigned long asRGBLong() const {
    return (static_cast<unsigned long>(red_) << 16) | (static_cast<unsigned long>(green_) << 8) | blue_;
  }
  friend bool operator==(const IColor&, const IColor&) = default;

 private:
  std::uint8_t red_, green_, blue_;
};
