// Bounds-checked little-endian reads at absolute offsets of outside data
// (image files, program files): std::nullopt past the end, nothing trusted
// before it is checked against the size of the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pm::img {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::byte> data) : data_(data) {}
  std::uint64_t size() const { return data_.size(); }
  bool has(std::uint64_t at, std::uint64_t count) const { return at <= data_.size() && count <= data_.size() - at; }
  std::optional<std::uint16_t> u16(std::uint64_t at) const {
    if (!has(at, 2)) return std::nullopt;
    return static_cast<std::uint16_t>(b(at) | b(at + 1) << 8);
  }
  std::optional<std::uint32_t> u32(std::uint64_t at) const {
    if (!has(at, 4)) return std::nullopt;
    return static_cast<std::uint32_t>(b(at) | b(at + 1) << 8 | b(at + 2) << 16 | std::uint32_t(b(at + 3)) << 24);
  }
  // The bytes at [at, at + count); the caller has checked has(at, count).
  std::span<const std::byte> span(std::uint64_t at, std::uint64_t count) const {
    return data_.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
  }
  // True when the two characters of `two` stand at `at`.
  bool sig(std::uint64_t at, const char* two) const {
    return has(at, 2) && b(at) == static_cast<unsigned char>(two[0]) && b(at + 1) == static_cast<unsigned char>(two[1]);
  }

 private:
  unsigned b(std::uint64_t at) const { return std::to_integer<unsigned>(data_[static_cast<std::size_t>(at)]); }
  std::span<const std::byte> data_;
};

}  // namespace pm::img
