// Pictures of the scene, drawn by the served page in headless Chromium, for
// `workbench snapshot` and the `snapshot "NAME"` script lines it plays.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "serve/scene.h"

namespace wb::serve {

// The page with the scene (and the journal) written into it, drawing only.
std::string staticPage(const scene::Json& document, const std::string& journal);

// Renders the page into a PNG file (a host path) through headless Chromium
// (the program "chromium" on the PATH, or $ZT_CHROMIUM), started directly and
// given at most a minute. The reason when it fails.
std::optional<std::string> renderPng(const std::string& html, const std::string& pngFile);

// Takes the snapshots of a command's script: each `snapshot "NAME"` line
// writes NAME.png into the folder, the last one is copied to `lastPng` too.
class Snapshots {
 public:
  Snapshots(std::string folder, std::string lastPng);
  // Called on the playing thread with the line's name.
  void take(const std::string& name);
  const std::vector<std::string>& written() const { return written_; }
  const std::vector<std::string>& failures() const { return failures_; }
  // Copies the last picture to the --png file; false (with a failure) when none was taken.
  bool finish();

 private:
  std::string folder_;
  std::string lastPng_;
  std::vector<std::string> written_;
  std::vector<std::string> failures_;
};

}  // namespace wb::serve
