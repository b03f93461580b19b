// OBJECT arguments of the command line: a platform path ("W:\OBJECTS\MAIN.CNR",
// or one relative to the current drive and directory) or a host path
// ("sample/OBJECTS/MAIN.CNR"). A bare name that is no host file is looked
// up through the workbench's object search.
#pragma once

#include <optional>
#include <string>

namespace wb {

// True when the text is written as a platform path (a drive letter and a
// colon, or a backslash).
bool looksLikePlatformPath(const std::string& text);

// The fully qualified platform path of an existing object file. Nothing (and
// a reason) when there is no such file.
std::optional<std::string> existingObject(const std::string& argument, std::string* reason);

// The fully qualified platform path of a file to be written; its folder must
// exist.
std::optional<std::string> fileToWrite(const std::string& argument, std::string* reason);

// The text behind the last "." of the path's file name ("" when none).
std::string extensionOf(const std::string& platformPath);
// The text behind the last backslash.
std::string fileNameOf(const std::string& platformPath);
// The text up to and with the last backslash.
std::string folderOf(const std::string& platformPath);

}  // namespace wb
