// The generated sources as the generator stand-in writes and reads them.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace gen {

// One block of user code in a generated source.
struct UserBlock {
  std::string objectName;  // the marker's object name
  std::string body;        // lines with their newlines, as they stand in the file
};

// The marker lines framing a block, indented as given.
std::string beginLine(const std::string& indent, const std::string& objectName);
std::string endLine(const std::string& indent, const std::string& objectName);

// Each line of code indented, every line ended by a newline.
std::string indentCode(const std::string& code, const std::string& indent);

// The complete blocks of a generated source (text with LF newlines), by
// object name; a block without its end line is not taken.
std::map<std::string, std::string> readBlocks(const std::string& text);

}  // namespace gen
