// The few host-side file operations ZTSUPORT needs besides the control
// program's own.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "pm/host_temp.h"

namespace zts::host {

// True when the platform path names an existing regular file.
bool fileExists(std::string_view platformPath);
// A new folder only the user can enter (mode 0700) under the host's
// temporary directory, locked while the caller holds the entry's lock. The
// folders left there by workbenches that were killed are removed first.
std::optional<pm::host::LockedEntry> makePrivateFolder();

}  // namespace zts::host
