/*
 * Turns the plain specs of a test into object files on disk. An ObjectSpec becomes an ObjHead
 * record whose lists are filled with nested Step, Process and Browser records, and the result goes
 * to the ztrec writer together with a schema. One RecordMaker serves a whole object, so its record
 * numbers stay unique across the lists, while the head itself has number 1.
 */
#include "testsupport/object_files.h"

#include <stdexcept>

#include "records/schema.h"

namespace zttest {
namespace {

using ztrec::ObjRecord;

// Numbers the records of one object in the order they are made.
class RecordMaker {
 public:
  // The number is taken before the children are built, so a parent comes before its descendants: a
  // first Step with one child gets 101, the child 102 and the next sibling 103.
  ObjRecord step(const StepSpec& spec) {
    Step step{};
    step.nType = ZT_TYPE_STEP;
    step.lRecID = ++id_;
    step.cContainment = spec.containment;
    ztSetField(step.szClassName, spec.className);
    ztSetField(step.szRequirementsFile, spec.file);
    ztSetField(step.szQualifiedRequirementsFile, spec.file);
    ztSetField(step.szDescription, spec.description);
    return ObjRecord::of(step, {{offsetof(Step, lChildList), steps(spec.children)}});
  }

  std::vector<ObjRecord> steps(const std::vector<StepSpec>& specs) {
    std::vector<ObjRecord> records;
    for (const auto& spec : specs) records.push_back(step(spec));
    return records;
  }

  // An empty processFile marks the Process as a pseudo process, whose Steps are then what the link
  // names.
  ObjRecord link(const LinkSpec& spec) {
    Process process{};
    process.nType = ZT_TYPE_PROCESS;
    process.lRecID = ++id_;
    process.cContainment = 'E';
    ztSetField(process.szClassName, "Process");
    ztSetField(process.szRequirementsFile, spec.processFile);
    process.fPseudoProcess = spec.processFile.empty() ? 1 : 0;
    return ObjRecord::of(process, {{offsetof(Process, lChildList), steps(spec.steps)}});
  }

 private:
  LONG id_ = 100;
};

}  // namespace

std::vector<std::byte> commonSchema() { return ztrec::buildSchemaBlob(ztrec::kSharedRecords); }

ztrec::ObjFile objectFile(const ObjectSpec& spec) {
  ObjHead head{};
  head.nType = ZT_TYPE_OBJHEAD;
  head.lRecID = 1;
  ztSetField(head.szDescription, spec.description);
  ztSetField(head.szAuthor, spec.author);
  ztSetField(head.szReserved, spec.icon);
  head.fIncomplete = spec.incomplete;

  RecordMaker make;
  ztrec::RecordLists lists;
  lists[offsetof(ObjHead, lChildList)] = make.steps(spec.children);
  lists[offsetof(ObjHead, lWorklist1)] = make.steps(spec.leaves);
  auto& messages = lists[offsetof(ObjHead, lEditList)];
  for (const auto& m : spec.messages) {
    Browser browser{};
    browser.nType = ZT_TYPE_BROWSER;
    ztSetField(browser.szMessage, "WM_TEST");
    ztrec::RecordLists links;
    // A message that is not present still yields a Browser record, only without a link in its
    // child list.
    if (m.present) links[offsetof(Browser, lChildList)].push_back(make.link(m));
    messages.push_back(ObjRecord::of(browser, std::move(links)));
  }
  auto& link = lists[offsetof(ObjHead, lPasteList)];
  for (const auto& l : spec.link) link.push_back(make.link(l));
  auto& listed = lists[offsetof(ObjHead, lReservedList)];
  for (const auto& name : spec.listed) {
    StepSpec s;
    s.file = name;
    listed.push_back(make.step(s));
  }
  return {ObjRecord::of(head, std::move(lists))};
}

void storeObject(const std::string& path, const ztrec::ObjFile& object,
                 const std::vector<std::vector<std::byte>>& schemas) {
  // The spans only view the byte vectors, so schemas must stay alive until the write returns.
  std::vector<std::span<const std::byte>> spans(schemas.begin(), schemas.end());
  std::string reason;
  if (!ztrec::writeObjectFile(path, object, spans, &reason))
    throw std::runtime_error("cannot write " + path + ": " + reason);
}

bool writeObject(const std::string& path, const ObjectSpec& spec) {
  const auto schema = commonSchema();
  // The span refers to the local schema, which therefore needs a name of its own and cannot be a
  // temporary.
  const std::span<const std::byte> schemas[] = {schema};
  return ztrec::writeObjectFile(path, objectFile(spec), schemas);
}

}  // namespace zttest
