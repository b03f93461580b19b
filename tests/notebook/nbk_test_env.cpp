#include "nbk_test_env.h"

#include <cstddef>
#include <cstring>

#include "dbl.h"
#include "pm/dos.h"
#include "pm/modules.h"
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

struct OpenFile {
  DBLHANDLE h;
  explicit OpenFile(const std::string& path) : h(dblOpen(path.c_str(), DBL_MODE_CREATE, 0)) {}
  ~OpenFile() {
    if (h) dblClose(h);
  }
};

ObjHead headerWith(const std::string& description) {
  ObjHead head{};
  head.nType = ZT_TYPE_OBJHEAD;
  ztSetField(head.szDescription, description.c_str());
  ztSetField(head.szAuthor, "Tester");
  return head;
}

// A pseudo Process naming one object by a Step.
void appendLink(void* owner, USHORT list, const std::string& className, const std::string& file,
                const std::string& description, char containment, Step* pStepOut = nullptr) {
  Process prc{};
  prc.nType = ZT_TYPE_PROCESS;
  prc.lRecID = static_cast<LONG>(ztsNewRecordId());
  prc.cContainment = 'I';
  prc.fPseudoProcess = 1;
  ASSERT_NE(dblAppendRecord(owner, list, &prc, sizeof prc), 0u);
  Step step{};
  step.nType = ZT_TYPE_STEP;
  step.lRecID = static_cast<LONG>(ztsNewRecordId());
  step.cContainment = containment;
  ztSetField(step.szClassName, className.c_str());
  ztSetField(step.szRequirementsFile, file.c_str());
  ztSetField(step.szDescription, description.c_str());
  ASSERT_NE(dblAppendRecord(&prc, offsetof(Process, lChildList), &step, sizeof step), 0u);
  if (pStepOut) *pStepOut = step;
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
  OpenFile file(objectPath(name));
  ASSERT_NE(file.h, 0u);
  ObjHead head = headerWith(description);
  ASSERT_NE(dblWriteHeader(file.h, &head, sizeof head), 0u);
}

void WorkbenchTest::writeNotebook(const std::string& name, const NotebookSpec& spec) {
  OpenFile file(objectPath(name));
  ASSERT_NE(file.h, 0u);
  ObjHead head = headerWith(spec.description);
  ASSERT_NE(dblWriteHeader(file.h, &head, sizeof head), 0u);
  ASSERT_EQ(dblAttachSchema(hmodNbk_, file.h), 0u);
  if (!spec.withNotebook) return;

  Notebook nbk;
  NbkResetDefaults(hmodNbk_, &head, &nbk);
  nbk.lRecID = static_cast<LONG>(ztsNewRecordId());
  nbk.nPageCount = static_cast<SHORT>(spec.pages.size());
  ObjHead stored{};
  ASSERT_NE(dblReadHeader(&stored, sizeof stored, file.h), 0u);
  ASSERT_NE(dblAppendRecord(&stored, offsetof(ObjHead, lChildList), &nbk, sizeof nbk), 0u);
  for (const std::string& panel : spec.pages) {
    Page page{};
    page.nType = ZT_TYPE_PAGE;
    page.lRecID = static_cast<LONG>(ztsNewRecordId());
    ztSetField(page.szQualifiedPnlName, objectPath(panel).c_str());
    ztSetField(page.szPnlName, panel.c_str());
    page.nReserved1 = 'E';
    ASSERT_NE(dblAppendRecord(&nbk, offsetof(Notebook, lPagesList), &page, sizeof page), 0u);
  }
  for (const std::string& udc : spec.messages) {
    Browser browser{};
    browser.nType = ZT_TYPE_BROWSER;
    browser.lRecID = static_cast<LONG>(ztsNewRecordId());
    ztSetField(browser.szMessage, "BKN_PAGESELECTED");
    browser.nLinkType = 2;
    ASSERT_NE(dblAppendRecord(&nbk, offsetof(Notebook, lMessageList), &browser, sizeof browser), 0u);
    appendLink(&browser, offsetof(Browser, lChildList), "User Code", udc, "code", 'E');
  }
  if (!spec.externalData.empty())
    appendLink(&nbk, offsetof(Notebook, lReservedList), "Data Object", spec.externalData, "data", 'E');
  if (!spec.internalData.empty()) {
    Step step{};
    appendLink(&nbk, offsetof(Notebook, lReservedList), spec.internalDataClass, "", spec.internalData, 'I', &step);
    // The internal object's own tree: one Step naming a panel.
    Step inner{};
    inner.nType = ZT_TYPE_STEP;
    inner.lRecID = static_cast<LONG>(ztsNewRecordId());
    inner.cContainment = 'E';
    ztSetField(inner.szRequirementsFile, "INNER.PNL");
    ASSERT_NE(dblAppendRecord(&step, offsetof(Step, lChildList), &inner, sizeof inner), 0u);
  }
}

}  // namespace nbktest
