#include "nbk_test_env.h"

#include <cstddef>
#include <cstring>

#include "pm/dos.h"
#include "pm/modules.h"
#include "records/schema_notebook.h"
#include "testsupport/object_files.h"
#include "zts.h"

namespace nbktest {

namespace {

constexpr const char* kVornIni = R"(
[Workbench]
Drive=W
TempDrive=T
WorkingDir=W:\
ObjectPath=W:\
HelpPath=W:\

[Class Notebook]
Display=~Notebook
Module=ZTNBK
Extension=NBK
Knowledgebase=NBKKB
OpenAction=1

[Class Panel]
Display=P~anel
Module=ZTPNL
Extension=PNL
Knowledgebase=PNLKB

[Class User Code]
Display=~User Code
Module=ZTUDC
Extension=UDC
Knowledgebase=UDCKB

[Class Data Object]
Display=~Data Object
Module=ZTOBJ
Extension=DOB
Knowledgebase=DOBKB
DataSource=1

[Class Process]
Display=~Process
Module=ZTOBJ
Extension=PRC
Knowledgebase=PRCKB
OpenAction=1
)";

using ztrec::ObjRecord;

ObjHead headerWith(const std::string& description) {
  ObjHead head{};
  head.nType = ZT_TYPE_OBJHEAD;
  ztSetField(head.szDescription, description.c_str());
  ztSetField(head.szAuthor, "Tester");
  return head;
}

// A pseudo Process naming one object by a Step, with the records the Step
// holds (an internal object's own tree).
ObjRecord link(const std::string& className, const std::string& file, const std::string& description, char containment,
               std::vector<ObjRecord> inside = {}) {
  Process prc{};
  prc.nType = ZT_TYPE_PROCESS;
  prc.lRecID = static_cast<LONG>(ztsNewRecordId());
  prc.cContainment = 'I';
  prc.fPseudoProcess = 1;
  Step step{};
  step.nType = ZT_TYPE_STEP;
  step.lRecID = static_cast<LONG>(ztsNewRecordId());
  step.cContainment = containment;
  ztSetField(step.szClassName, className.c_str());
  ztSetField(step.szRequirementsFile, file.c_str());
  ztSetField(step.szDescription, description.c_str());
  ObjRecord named = ObjRecord::of(step, {{offsetof(Step, lChildList), std::move(inside)}});
  return ObjRecord::of(prc, {{offsetof(Process, lChildList), {std::move(named)}}});
}

}  // namespace

void WorkbenchTest::SetUp() {
  workbench_ = std::make_unique<zttest::TestWorkbench>(kVornIni);
  for (const char* help : {"ZTNBK.HLP", "ZTCMN.HLP"}) zttest::writeFile(workbench_->folder() / help, "help");
  ASSERT_EQ(workbench_->openResult(), 0) << ztsLastConfigError();
  char failName[64] = "";
  ASSERT_EQ(DosLoadModule(failName, sizeof failName, "ZTNBK", &hmodNbk_), NO_ERROR) << failName;
}

void WorkbenchTest::TearDown() {
  if (hmodNbk_) DosFreeModule(hmodNbk_);
  workbench_.reset();
}

std::vector<std::string> WorkbenchTest::tempFiles() const {
  std::vector<std::string> files;
  auto temp = pm::dos::hostPath("T:\\");
  if (!temp) return {"<no temporary drive>"};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(*temp))
    if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
  return files;
}

void WorkbenchTest::writeHeaderOnly(const std::string& name, const std::string& description) {
  ASSERT_NO_THROW(zttest::storeObject(objectPath(name), {ObjRecord::of(headerWith(description))}));
}

void WorkbenchTest::writeNotebook(const std::string& name, const NotebookSpec& spec) {
  ObjHead head = headerWith(spec.description);
  ztrec::ObjFile file{ObjRecord::of(head)};
  if (spec.withNotebook) {
    Notebook nbk;
    NbkResetDefaults(hmodNbk_, &head, &nbk);
    nbk.lRecID = static_cast<LONG>(ztsNewRecordId());
    nbk.nPageCount = static_cast<SHORT>(spec.pages.size());
    ztrec::RecordLists lists;
    for (const std::string& panel : spec.pages) {
      Page page{};
      page.nType = ZT_TYPE_PAGE;
      page.lRecID = static_cast<LONG>(ztsNewRecordId());
      ztSetField(page.szQualifiedPnlName, objectPath(panel).c_str());
      ztSetField(page.szPnlName, panel.c_str());
      page.nReserved1 = 'E';
      lists[offsetof(Notebook, lPagesList)].push_back(ObjRecord::of(page));
    }
    for (const std::string& udc : spec.messages) {
      Browser browser{};
      browser.nType = ZT_TYPE_BROWSER;
      browser.lRecID = static_cast<LONG>(ztsNewRecordId());
      ztSetField(browser.szMessage, "BKN_PAGESELECTED");
      browser.nLinkType = 2;
      ObjRecord code = link("User Code", udc, "code", 'E');
      lists[offsetof(Notebook, lMessageList)].push_back(
          ObjRecord::of(browser, {{offsetof(Browser, lChildList), {std::move(code)}}}));
    }
    auto& data = lists[offsetof(Notebook, lReservedList)];
    if (!spec.externalData.empty()) data.push_back(link("Data Object", spec.externalData, "data", 'E'));
    if (!spec.internalData.empty()) {
      // The internal object's own tree: one Step naming a panel.
      Step inner{};
      inner.nType = ZT_TYPE_STEP;
      inner.lRecID = static_cast<LONG>(ztsNewRecordId());
      inner.cContainment = 'E';
      ztSetField(inner.szRequirementsFile, "INNER.PNL");
      std::vector<ObjRecord> tree;
      tree.push_back(ObjRecord::of(inner));
      data.push_back(link(spec.internalDataClass, "", spec.internalData, 'I', std::move(tree)));
    }
    file.header.lists[offsetof(ObjHead, lChildList)].push_back(ObjRecord::of(nbk, std::move(lists)));
  }
  ASSERT_NO_THROW(zttest::storeObject(objectPath(name), file, {ztrec::notebookSchemaBlob()}));
}

}  // namespace nbktest
