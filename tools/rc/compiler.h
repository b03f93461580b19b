// The resource compiler: resource scripts in, a compiled resource blob out
// (the blob layout is the module registry's, see pm/resource_codec.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zt::rc {

struct Options {
  // Folders searched, after the including file's own folder, for #include
  // files and for the files named by RCDATA FILE, BITMAP, ICON and POINTER.
  std::vector<std::filesystem::path> searchDirs;
};

struct Result {
  std::vector<std::byte> blob;
  // "file:line: message"; empty on success.
  std::optional<std::string> error;
  // Every file read (scripts, headers, data and image files), for the depfile.
  std::vector<std::filesystem::path> inputs;
};

// Compiles one or more scripts into one blob.
Result compileFiles(const std::vector<std::filesystem::path>& scripts, const Options& options);
// Compiles script text; fileName names it in messages and anchors relative paths.
Result compileText(std::string_view text, const std::filesystem::path& fileName, const Options& options);

// The C++ source that publishes the blob. With an empty functionName it
// defines the extern "C" symbol the module registry looks up in a library;
// otherwise a C++ function `std::span<const std::byte> functionName()` for
// programs and tests that register an in-process module.
std::string generateSource(std::span<const std::byte> blob, std::string_view origin, std::string_view functionName);

}  // namespace zt::rc
