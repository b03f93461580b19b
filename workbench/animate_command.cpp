// animate: the object display of a class's designer (entry 2) on a Step that
// names the object, as a page that shows a component calls it; a script
// works the display, and 4403 tells that it closed.
#include <cstring>
#include <ostream>

#include "command_support.h"
#include "commands.h"
#include "dbl.h"
#include "object_paths.h"
#include "objfile/objfile.h"
#include "pm/driver.h"
#include "records/records.h"
#include "script_run.h"
#include "zts.h"
#include "ztsn.h"

namespace wb {
namespace {

// N comes from the array itself, so the text is cut to fit and always terminated: "ABCDE" in a
// char[4] becomes "ABC". The precision is needed because a string_view need not end in a zero
// byte.
template <std::size_t N>
void setText(char (&field)[N], std::string_view text) {
  std::snprintf(field, N, "%.*s", static_cast<int>(text.size()), text.data());
}

// An object file whose header lists one Step naming the object: by its path
// (external), or carrying its records (internal).
bool writeStepFile(const std::string& stepFile, const std::string& object, const std::string& className, bool internal,
                   std::string* reason) {
  ObjHead head{};
  head.nType = 1;
  ztInitTempHeader(&head, 1, "Object display");
  Step step{};
  step.nType = 2;
  step.cContainment = internal ? 'I' : 'E';
  setText(step.szClassName, className);
  setText(step.szQualifiedRequirementsFile, object);
  setText(step.szRequirementsFile, fileNameOf(object));
  // Child lists are keyed by the byte offset of their list field in the record, here lChildList of
  // the Step. The map stays empty for an external Step.
  std::map<USHORT, std::vector<ztrec::ObjRecord>> stepLists;
  std::vector<std::vector<std::byte>> schemas;
  if (internal) {
    auto layouts = layoutsForObject(object, reason);
    if (!layouts) return false;
    // Copied out of layouts, which ends with this block, because the spans made for writing
    // further down still point at these bytes.
    schemas = layouts->schemas();
    std::vector<std::span<const std::byte>> spans(schemas.begin(), schemas.end());
    auto records = ztrec::readObjectFile(object, spans, reason);
    if (!records) return false;
    stepLists[offsetof(Step, lChildList)].push_back(records->header);
  }
  ztrec::ObjFile file;
  // The nesting is header, then Step, then for an internal Step the object's own header record
  // with what it carries.
  file.header = ztrec::ObjRecord::of(head, {{offsetof(ObjHead, lChildList), {ztrec::ObjRecord::of(step, stepLists)}}});
  std::vector<std::span<const std::byte>> spans(schemas.begin(), schemas.end());
  return ztrec::writeObjectFile(stepFile, file, spans, reason);
}

}  // namespace

int runAnimate(Host& host, const std::string& object, bool internal, const ScriptOptions& script, Streams io) {
  std::string reason;
  auto path = existingObject(object, &reason);
  if (!path) return fail(io, reason);
  const std::string extension = extensionOf(*path);
  // A name without an extension is given -1 directly, so it ends in the same message as an unknown
  // extension. A valid index also selects the entry in the class table below.
  const LONG index = extension.empty() ? -1 : ztsClassIndexByExtension(extension.c_str());
  if (index < 0) return fail(io, "no class of the workbench has the extension \"" + extension + "\"");
  auto sysInfo = host.systemInfo();
  if (!sysInfo) return fail(io, "cannot read the class table");
  const ZtsClassEntry& entry = sysInfo->pClassTable.get()[index];
  const std::string className(ztFieldText(entry.szClassName));
  const std::string moduleName(ztFieldText(entry.szModuleName));
  if (moduleName.empty()) return fail(io, "the class " + className + " has no designer module");
  auto designer = Module::load(moduleName, &reason);
  if (!designer) return fail(io, reason);
  auto animate = designer->entry<PFN_ZTANIMATE>(ZTSN_ORD_ANIMATE);
  if (!animate)
    return fail(io, "the designer " + moduleName + " of the class " + className + " has no object display (entry " +
                        std::to_string(ZTSN_ORD_ANIMATE) + ")");

  // The script is loaded before any file is made or window shown, so a faulty script ends the
  // command early.
  auto run = ScriptRun::load(script, &reason);
  if (!run) return fail(io, reason);
  // Declared before the store is opened, and the store is closed on each path out, so the file is
  // no longer open when the destructor removes it.
  TempFile stepFile(host, ".STP");
  if (stepFile.path().empty()) return fail(io, "cannot make a temporary file for the Step");
  if (!writeStepFile(stepFile.path(), *path, className, internal, &reason)) return fail(io, reason);
  DBLHANDLE hdbl = dblOpen(stepFile.path().c_str(), DBL_MODE_READONLY, 0);
  if (!hdbl) return fail(io, "cannot open the Step's file " + stepFile.path());
  ObjHead head{};
  // The display takes a store reference, not a structure, so the Step just written is read back
  // through the store to obtain one.
  Step step{};
  DBLREF ref = 0;
  if (dblReadHeader(&head, sizeof head, hdbl)) {
    if (DBLCURSOR cursor = dblFirst(&head, offsetof(ObjHead, lChildList));
        cursor && dblNext(&step, sizeof step, cursor))
      ref = dblRecordRef(&step);
  }
  // Zero covers a failure at any stage of the read: the header, the cursor or the Step itself.
  if (!ref) {
    dblClose(hdbl);
    return fail(io, "cannot read the Step back from " + stepFile.path());
  }
  io.out << "showing " << *path << " through " << moduleName << "\n";
  // The display posts 4403 to the parent of the window it is given: the
  // client's parent is the main window, which journals it.
  const HWND owner = WinWindowFromID(host.mainWindow(), FID_CLIENT);
  constexpr USHORT kDisplayNumber = 1;
  // The script has to be started before the call, since control returns here only when the display
  // has ended.
  run->start();
  // Without a client window the main window itself is passed as the owner.
  const ULONG rc = animate(owner ? owner : host.mainWindow(), kDisplayNumber, designer->handle(), ref);
  // What the display posted on closing arrives now.
  QMSG qmsg{};
  while (WinPeekMsg(host.anchorBlock(), &qmsg, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(host.anchorBlock(), &qmsg);
  // Marked as ended only after the queue is drained, so the display's last messages still belong
  // to the run.
  run->ended();
  // The store stays open until those messages are handled, because ref was taken from it.
  dblClose(hdbl);
  io.out << "the display ended (" << rc << ")\n";
  // The second field of such a note is the display's number. Notes of another kind or shape are
  // skipped.
  for (const auto& note : pm::driver::notes())
    if (note.kind == "display-closed" && note.fields.size() == 2)
      io.out << "4403: the display " << std::get<long long>(note.fields[1].value) << " closed\n";
  return run->finish(io);
}

}  // namespace wb
