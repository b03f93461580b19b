// Icons and bitmaps of the window system as PNG pictures for the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wb::serve {

// A PNG file of 8-bit RGBA pixels, rows top first (stored, not compressed).
std::string encodePng(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba);

// The first image of a bitmap, icon or pointer file of the platform as a PNG
// data URL; nothing when the data is no image this can show.
std::optional<std::string> imageDataUrl(std::span<const std::byte> imageFile);

}  // namespace wb::serve
