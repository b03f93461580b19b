// Writes test objects (see testdesigner/test_designer.h) into object files.
#pragma once

#include <string>
#include <vector>

#include "dbl.h"
#include "records/records.h"
#include "records/schema.h"

namespace zttest {

// What a Step names: an external object by its file, or an internal one
// with its children.
struct StepSpec {
  char containment = 'E';
  std::string className = "Test";
  std::string file;  // external: the file name
  std::string description;
  std::vector<StepSpec> children;  // internal: the Steps of its lChildList
};

// A link: a process object by file name, or a pseudo process whose first
// Step names the object (a pseudo process may hold no Step). A link that is
// not present is an empty list.
struct LinkSpec {
  std::string processFile;
  std::vector<StepSpec> steps;
  bool present = true;
};

struct ObjectSpec {
  std::string description;
  std::string author;
  SHORT incomplete = 0;
  std::vector<StepSpec> children;  // lChildList
  std::vector<StepSpec> leaves;    // lWorklist1
  std::vector<LinkSpec> messages;  // lEditList: one Browser per link (an empty link = no Process)
  std::vector<LinkSpec> link;      // lPasteList: at most one
  std::vector<std::string> listed; // lReservedList: Steps named only by file name
  std::string icon;                // szReserved
};

inline std::vector<std::byte> commonSchema() {
  const ztrec::RecordDesc* records[] = {&ztrec::kObjHeadDesc, &ztrec::kStepDesc, &ztrec::kProcessDesc,
                                        &ztrec::kBrowserDesc};
  return ztrec::buildSchemaBlob(records);
}

class ObjectWriter {
 public:
  explicit ObjectWriter(DBLHANDLE file) : file_(file) {}

  bool appendStep(void* owner, USHORT offset, const StepSpec& spec) {
    Step step{};
    step.nType = ZT_TYPE_STEP;
    step.lRecID = ++id_;
    step.cContainment = spec.containment;
    ztSetField(step.szClassName, spec.className);
    ztSetField(step.szRequirementsFile, spec.file);
    ztSetField(step.szQualifiedRequirementsFile, spec.file);
    ztSetField(step.szDescription, spec.description);
    if (!dblAppendRecord(owner, offset, &step, sizeof step)) return false;
    for (const auto& child : spec.children)
      if (!appendStep(&step, offsetof(Step, lChildList), child)) return false;
    return true;
  }

  bool appendLink(void* owner, USHORT offset, const LinkSpec& spec) {
    Process process{};
    process.nType = ZT_TYPE_PROCESS;
    process.lRecID = ++id_;
    process.cContainment = 'E';
    ztSetField(process.szClassName, "Process");
    ztSetField(process.szRequirementsFile, spec.processFile);
    process.fPseudoProcess = spec.processFile.empty() ? 1 : 0;
    if (!dblAppendRecord(owner, offset, &process, sizeof process)) return false;
    for (const auto& step : spec.steps)
      if (!appendStep(&process, offsetof(Process, lChildList), step)) return false;
    return true;
  }

 private:
  DBLHANDLE file_;
  LONG id_ = 100;
};

// Writes the object file at a platform path; false on any store failure.
inline bool writeObject(const std::string& path, const ObjectSpec& spec) {
  DBLHANDLE file = dblOpen(path.c_str(), DBL_MODE_CREATE, 0);
  if (!file) return false;
  auto schema = commonSchema();
  bool ok = dblAttachSchemaData(schema.data(), schema.size(), file) == 0;
  ObjHead head{};
  head.nType = ZT_TYPE_OBJHEAD;
  head.lRecID = 1;
  ztSetField(head.szDescription, spec.description);
  ztSetField(head.szAuthor, spec.author);
  ztSetField(head.szReserved, spec.icon);
  head.fIncomplete = spec.incomplete;
  ok = ok && dblWriteHeader(file, &head, sizeof head);
  ObjectWriter writer(file);
  for (const auto& s : spec.children) ok = ok && writer.appendStep(&head, offsetof(ObjHead, lChildList), s);
  for (const auto& s : spec.leaves) ok = ok && writer.appendStep(&head, offsetof(ObjHead, lWorklist1), s);
  for (const auto& m : spec.messages) {
    Browser browser{};
    browser.nType = ZT_TYPE_BROWSER;
    ztSetField(browser.szMessage, "WM_TEST");
    ok = ok && dblAppendRecord(&head, offsetof(ObjHead, lEditList), &browser, sizeof browser);
    if (m.present)
      ok = ok && writer.appendLink(&browser, offsetof(Browser, lChildList), m);
  }
  for (const auto& l : spec.link) ok = ok && writer.appendLink(&head, offsetof(ObjHead, lPasteList), l);
  for (const auto& name : spec.listed) {
    StepSpec s;
    s.file = name;
    ok = ok && writer.appendStep(&head, offsetof(ObjHead, lReservedList), s);
  }
  return dblClose(file) != 0 && ok;
}

}  // namespace zttest
