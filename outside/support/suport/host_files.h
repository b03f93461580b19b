// The few host-side file operations ZTSUPORT needs besides the control
// program's own.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace zts::host {

// True when the platform path names an existing regular file.
bool fileExists(std::string_view platformPath);
// A new folder only the user can enter (mode 0700) under the host's
// temporary directory.
std::optional<std::filesystem::path> makePrivateFolder();

}  // namespace zts::host
