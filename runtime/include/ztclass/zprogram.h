// ZProgram: starts another program in a session of its own, never through a
// command shell.
//
// The parameters are split into arguments by the platform's rule: blanks and
// tabs separate them, double quotes group them. Empty parameters start the
// program with no argument at all. The environment lists "NAME=value"
// entries, one per line; they are added to what the program inherits, and an
// empty environment passes on the inherited one unchanged.
#pragma once

#include "uiclass/iresourceid.h"
#include "uiclass/istring.h"

class ZProgram {
 public:
  ZProgram(const char* name, const char* title, const char* parameters, const char* environment);
  // Name and title are loaded from their libraries' string tables; parameters
  // and environment only when their ids are not 0 (else they stay empty).
  ZProgram(IResourceId name, IResourceId title, IResourceId parameters, IResourceId environment);

  // The session start's return code: 0 when the program started, else the
  // platform's error (2: no such program).
  unsigned long run();
  // The process the last successful run started (0 before), so that a caller
  // may wait for it.
  unsigned long processId() const { return processId_; }

  const IString& name() const { return name_; }
  const IString& title() const { return title_; }
  const IString& parameters() const { return parameters_; }
  const IString& environment() const { return environment_; }

 private:
  IString name_;
  IString title_;
  IString parameters_;
  IString environment_;
  unsigned long processId_ = 0;
};
