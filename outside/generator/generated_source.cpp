/*
 * Frames user code in marker lines and finds it again in an earlier source, so that a regeneration
 * can keep it. beginLine and endLine write the same marker and tags that readBlocks looks for, so
 * both sides must change together. Bodies come back with the indentation they have in the file,
 * while indentCode is for code not yet indented.
 */
#include "generated_source.h"

#include <sstream>

#include "zt_generated.h"

namespace gen {

namespace {
const std::string kMarker = UDC_MARKER;
const std::string kBegin = UDC_BEGIN_TAG;
const std::string kEnd = UDC_END_TAG;

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

std::string beginLine(const std::string& indent, const std::string& objectName) {
  return indent + kMarker + objectName + kBegin + "\n";
}

std::string endLine(const std::string& indent, const std::string& objectName) {
  return indent + kMarker + objectName + kEnd + "\n";
}

std::string indentCode(const std::string& code, const std::string& indent) {
  std::string result;
  std::istringstream in(code);
  std::string line;
  while (std::getline(in, line)) result += (line.empty() ? std::string() : indent) + line + "\n";
  return result;
}

std::map<std::string, std::string> readBlocks(const std::string& text) {
  std::map<std::string, std::string> blocks;
  std::istringstream in(text);
  std::string line;
  std::string open;  // the object name of the open block
  std::string body;
  bool inBlock = false;
  while (std::getline(in, line)) {
    auto at = line.find(kMarker);
    if (at == std::string::npos) {
      if (inBlock) body += line + "\n";
      continue;
    }
    std::string rest = line.substr(at + kMarker.size());
    std::string name = rest.substr(0, rest.find(':'));
    if (endsWith(line, kEnd)) {
      // The end line must name the open block; a later block of the same name replaces the earlier
      // one.
      if (inBlock && name == open) blocks[open] = body;
      inBlock = false;
    } else if (rest.compare(name.size(), kBegin.size(), kBegin) == 0) {
      inBlock = true;
      open = name;
      body.clear();
    } else {
      inBlock = false;
    }
  }
  return blocks;
}

}  // namespace gen
