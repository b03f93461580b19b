// Exceptions of the class library: a text, where it was raised, and an error id.
#pragma once

#include <stdexcept>
#include <string>

#include "pm/base.h"

// Where an exception was raised: source file name, function signature, line.
struct IExceptionLocation {
  std::string fileName;
  std::string functionName;
  unsigned long lineNumber = 0;
};

class IException : public std::runtime_error {
 public:
  IException(const std::string& text, unsigned long errorId = 0, IExceptionLocation location = {})
      : std::runtime_error(text), errorId_(errorId), location_(std::move(location)) {}

  const char* text() const { return what(); }
  unsigned long errorId() const { return errorId_; }
  const IExceptionLocation& location() const { return location_; }
  virtual const char* name() const { return "IException"; }

 private:
  unsigned long errorId_;
  IExceptionLocation location_;
};

// A caller passed a value outside what the operation accepts.
class IInvalidParameter : public IException {
 public:
  using IException::IException;
  const char* name() const override { return "IInvalidParameter"; }
};

// The object is not in a state that allows the request (e.g. a read past the end).
class IInvalidRequest : public IException {
 public:
  using IException::IException;
  const char* name() const override { return "IInvalidRequest"; }
};

// A window-system call failed; errorId() holds the last window-system error.
class IGUIError : public IException {
 public:
  using IException::IException;
  const char* name() const override { return "IGUIError"; }
};

// A resource (string, bitmap, pointer) was not found in its library.
class IResourceNotFound : public IException {
 public:
  using IException::IException;
  const char* name() const override { return "IResourceNotFound"; }
};
