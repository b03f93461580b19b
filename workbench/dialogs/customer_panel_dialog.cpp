// customer-panel: the runtime example's customer panel, a main window of the
// runtime class library that is not modal: a numeric and a masked (phone
// number) entry field, a value set, directory and file lists. It stays open
// until it is closed (its frame's Close) or the script's lines are done. Its
// directory list starts in the workbench folder and changes the current
// directory as a person opens folders; the host's is back when it closes.
#include "command_support.h"
#include "customer_panel.h"
#include "dialog_entry.h"
#include "records/records.h"
#include "uiclass/iexception.h"
#include "zts.h"

namespace wb {
namespace {

class OpenedPanel : public OpenedWindow {
 public:
  OpenedPanel(HAB hab, const std::string& folder) : here_(folder), panel_(hab) {}
  HWND context() const override { return panel_.client(); }
  bool closed() const override { return panel_.closeRequested(); }
  customer::Panel& panel() { return panel_; }

 private:
  CurrentDirectory here_;  // made first, so it is back after the panel has gone
  customer::Panel panel_;
};

std::string workbenchFolder(const Host& host) {
  auto dll = host.dllInfo();
  return dll ? std::string(ztFieldText(dll->szWorkbenchDir)) : std::string();
}

}  // namespace

DialogEntry customerPanelDialog() {
  DialogEntry e;
  e.name = "customer-panel";
  e.description = "the runtime example's customer panel, not modal (a masked phone number field, 107)";
  e.open = [](DialogContext& ctx, std::byte*, std::string* reason) -> std::unique_ptr<OpenedWindow> {
    try {
      auto opened = std::make_unique<OpenedPanel>(ctx.host.anchorBlock(), workbenchFolder(ctx.host));
      if (!opened->panel().fillLists()) {
        *reason = "the customer panel cannot list the current directory";
        return nullptr;
      }
      return opened;
    } catch (const IException& error) {
      *reason = std::string("the customer panel cannot be opened: ") + error.text();
      return nullptr;
    }
  };
  return e;
}

}  // namespace wb
