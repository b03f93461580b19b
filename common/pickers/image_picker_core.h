// What the bitmap picker and the icon and pointer picker share: one window
// procedure over a kind K that names the block, the controls, the texts and
// how images of the kind are loaded, shown and released.
//
// The preview handle lives in the block's image field (hbmImage, hptrImage):
// it is the placeholder, 0, or a handle the picker owns. It becomes the
// caller's only when a modal OK hands it out, or in the block a page query
// fills with a handle of its own.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "pages/dialog_help.h"
#include "pages/dialog_support.h"
#include "pickers/filepicker.h"
#include "pickers/image_support.h"
#include "pickers/imagepicker.h"
#include "pm/dos.h"
#include "pm/memory.h"
#include "pm/win.h"
#include "pm/win_controls.h"
#include "records/records.h"
#include "zts.h"
#include "zts_images.h"
#include "zts_pickers.h"

namespace ztpick {

// The picker's private state, kept in the dialog's window word.
struct PickerState {
  // Null again after release, when a page's copy has been freed.
  void* pBlock = nullptr;  // the caller's block (modal) or the page's private copy
  bool fPage = false;
  bool fOwnsBlock = false;  // the private copy is the page's to release
  PFNWP pfnOldNameProc = nullptr;
  // Tells release, which still runs on WM_DESTROY, to leave the image handle alone.
  bool fImageHandedOut = false;  // a modal OK gave the preview to the caller
  // Makes release run once, and makes proc pass later messages to the default procedure instead of
  // using a freed block.
  bool fReleased = false;
};

inline PickerState* pickerState(HWND hwnd) { return static_cast<PickerState*>(WinQueryWindowPtr(hwnd, QWL_USER)); }

// The subclass of a picker's file-name field (K::kName): Enter (claimed from
// the dialog, so that it does not press the default button) posts kCommand
// on its key-up; a blank is swallowed.
template <ULONG kCommand>
MRESULT nameFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, PFNWP pfnOld) {
  // No old procedure is known before the subclassing is recorded or after the dialog's state is
  // gone.
  if (!pfnOld) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_QUERYDLGCODE:
      // The flag is added to the field's own answer, so its other dialog codes keep working.
      return MRFROMLONG(LONGFROMMR(pfnOld(hwnd, msg, mp1, mp2)) | DLGC_WANTENTER);
    case WM_CHAR: {
      USHORT fs = SHORT1FROMMP(mp1);
      USHORT vkey = SHORT2FROMMP(mp2);
      if ((fs & KC_VIRTUALKEY) && vkey == VK_SPACE) return nullptr;
      // Key-down is claimed as well but does nothing, so holding the key down still gives one
      // command. Posting lets this message finish before the dialog acts on the text.
      if ((fs & KC_VIRTUALKEY) && (vkey == VK_ENTER || vkey == VK_NEWLINE)) {
        if (fs & KC_KEYUP) WinPostMsg(WinQueryWindow(hwnd, QW_PARENT), WM_COMMAND, MPFROMSHORT(kCommand), nullptr);
        return MRFROMLONG(TRUE);
      }
      break;
    }
  }
  return pfnOld(hwnd, msg, mp1, mp2);
}

// The members are static and the state sits in each window's own word, so several pickers of one
// kind can be open at once.
template <class K>
class ImagePicker {
 public:
  using Block = typename K::Block;

  static MRESULT proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) return init(hwnd, static_cast<Block*>(PVOIDFROMMP(mp2)));
    PickerState* s = pickerState(hwnd);
    // A released picker counts as having no block, since a page's block is freed by then.
    Block* p = s && !s->fReleased ? static_cast<Block*>(s->pBlock) : nullptr;
    if (msg == WM_DESTROY) {
      if (s) {
        // The field outlives this message: it gets its own procedure back.
        if (s->pfnOldNameProc) WinSubclassWindow(WinWindowFromID(hwnd, K::kName), s->pfnOldNameProc);
        // Needs the dialog's controls and the state, so it comes before the window word is cleared
        // and the state deleted.
        release(hwnd, *s);
        WinSetWindowPtr(hwnd, QWL_USER, nullptr);
        std::unique_ptr<PickerState> owned(s);
      }
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
    if (!p) return WinDefDlgProc(hwnd, msg, mp1, mp2);
    switch (msg) {
      case UM_PAGE_REFRESH:
        refresh(hwnd, *p);
        return nullptr;
      case UM_PAGE_QUERY:
        return query(hwnd, *p, static_cast<Block*>(PVOIDFROMMP(mp1)));
      case UM_ICON_SETFILE:
        if constexpr (K::kSetFile) setFile(hwnd, *p, static_cast<PCSZ>(PVOIDFROMMP(mp1)));
        return nullptr;
      case WM_CONTROL:
        control(hwnd, *p, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        return nullptr;
      case WM_COMMAND:
        command(hwnd, *s, *p, SHORT1FROMMP(mp1));
        return nullptr;
      case WM_HELP:
        // On a page a help request is answered wherever the focus is; in the dialog only when it
        // is on the Help button, and otherwise the default procedure handles it.
        if (p->hwndHelp && (s->fPage || focusOn(hwnd, K::kHelp))) {
          WinSendMsg(p->hwndHelp, HM_DISPLAY_HELP, MPFROMLONG(K::helpPanel(*p)), MPFROMSHORT(HM_RESOURCEID));
          return nullptr;
        }
        break;
      case HM_ERROR:
        ztsHelpError(WinQueryAnchorBlock(hwnd), LONGFROMMP(mp1));
        break;
      case WM_CLOSE:
        if (!s->fPage) {
          end(hwnd, *s, *p, false);
        } else {
          // A page is not dismissed. It gives up its resources here, and the window passes its
          // messages on by default until it is destroyed.
          release(hwnd, *s);
        }
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }

  static MRESULT nameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PickerState* s = pickerState(WinQueryWindow(hwnd, QW_PARENT));
    return nameFieldProc<IDM_ENTERFILE>(hwnd, msg, mp1, mp2, s ? s->pfnOldNameProc : nullptr);
  }

  // ztGetBitmapFunc / ztGetIconFunc.
  static LONG run(Block* pBlock) {
    if (!pBlock) return -1;
    pBlock->hmod = ztCommonModule();
    if (pBlock->ulMode == PICKER_MODE_DIALOG) {
      // The modal dialog works directly on the caller's block, so there is nothing to copy back.
      ULONG rc = WinDlgBox(HWND_DESKTOP, pBlock->hwndOwner, K::dialogProc, pBlock->hmod, K::kDialog, pBlock);
      if (rc == DID_ERROR) {
        ERRORID error = WinGetLastError(WinQueryAnchorBlock(pBlock->hwndOwner));
        // The error number comes back negated: 4097 gives -4097, and no recorded error gives -1.
        return error ? -static_cast<LONG>(error) : -1;
      }
      return 0;
    }
    PVOID pv = nullptr;
    // The page outlives this call, so it gets its own copy instead of the caller's block. release
    // frees it with DosFreeMem, so it has to come from DosAllocMem.
    if (DosAllocMem(&pv, sizeof(Block), PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) return -1;
    auto* pPrivate = static_cast<Block*>(pv);
    std::memcpy(pPrivate, pBlock, sizeof(Block));
    std::string tab = ztLoadText(pBlock->hmod, K::tabText(*pBlock));
    HWND hwndPage = NULLHANDLE;
    ULONG pageId =
        ztsInsertPage(pBlock->hwndNotebook, pBlock->hwndNotebook, pBlock->hwndNotebook, K::dialogProc, pBlock->hmod,
                      K::kPage, pPrivate, BKA_AUTOPAGESIZE | BKA_STATUSTEXTON | BKA_MAJOR, ZTS_PAGE_LAST,
                      ztFieldString(pBlock->szStatusText, sizeof pBlock->szStatusText).c_str(), tab.c_str(), &hwndPage);
    if (pageId == 0) {
      // No page window was made, so nothing took the copy.
      DosFreeMem(pv);
      return -1;
    }
    pBlock->ulPageId = pageId;
    pBlock->hwndPage = hwndPage;
    // The private copy needs the id and the window too: a page query copies it whole over the
    // caller's block and would otherwise overwrite them with old values.
    pPrivate->ulPageId = pageId;
    pPrivate->hwndPage = hwndPage;
    return 0;
  }

 private:
  static bool focusOn(HWND hwnd, ULONG id) { return WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(hwnd, id); }

  static std::string fieldText(HWND hwnd) {
    char text[256] = {};
    WinQueryDlgItemText(hwnd, K::kName, sizeof text, text);
    return text;
  }

  // Gives LIT_NONE, which is -1, when no row is selected. Row 0 stands for no system image, so
  // callers test for more than 0.
  static SHORT listSelection(HWND hwnd) {
    return SHORT1FROMMR(WinSendDlgItemMsg(hwnd, K::kList, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr));
  }

  static void selectRow(HWND hwnd, const Block& b, SHORT row) {
    // Without a table the list is empty and there is no row to select.
    if (b.cSystem == 0) return;
    WinSendDlgItemMsg(hwnd, K::kList, LM_SELECTITEM, MPFROMSHORT(row), MPFROMLONG(TRUE));
  }

  static const SystemImageEntry* rows(const Block& b) { return b.pSystemTable.get(); }

  // The OK rule: OK enabled and default when v, else Cancel is the default.
  static void enableOk(HWND hwnd, bool v) {
    HWND ok = WinWindowFromID(hwnd, DID_OK);
    HWND cancel = WinWindowFromID(hwnd, K::kCancel);
    // Where the window lacks either button, there is no default to switch.
    if (!ok || !cancel) return;
    WinEnableWindow(ok, v ? TRUE : FALSE);
    WinSendMsg(v ? ok : cancel, BM_SETDEFAULT, MPFROMLONG(TRUE), nullptr);
  }

  // The placeholder is shown again and again, so it is left alone here; release destroys it at the
  // end.
  static void releaseImage(const Block& b, LHANDLE h) {
    if (h && h != K::placeholder(b)) K::releaseImage(h);
  }

  // Shows h (the placeholder when 0) and makes it the preview; the preview it
  // replaces is released.
  static void showPreview(HWND hwnd, Block& b, LHANDLE h, bool refreshStatic) {
    LHANDLE shown = h ? h : K::placeholder(b);
    // Showing the handle that is already the preview must not release it. With preview A and h =
    // B, A is released and B stored; with h = 0, A is released and the placeholder takes its
    // place.
    if (K::image(b) != shown) releaseImage(b, K::image(b));
    K::image(b) = shown;
    WinSendDlgItemMsg(hwnd, K::kPreview, SM_SETHANDLE, MPFROMLONG(shown), nullptr);
    if (refreshStatic && h) ztsRefreshImageStatic(hwnd, K::kPreview);
  }

  static void repaintPreview(HWND hwnd) {
    HWND preview = WinWindowFromID(hwnd, K::kPreview);
    // Hiding and showing the control makes it paint again.
    WinShowWindow(preview, FALSE);
    WinShowWindow(preview, TRUE);
  }

  static LHANDLE load(HWND hwnd, const std::string& name) {
    return ztsLoadImageFile(WinQueryAnchorBlock(hwnd), name.c_str(), K::kImageKind);
  }

  // The image of a block's evaluated selection, a new handle (0 for none).
  static LHANDLE imageFor(HWND hwnd, const Block& b) {
    if (b.bKind == PICKER_KIND_FILE) {
      std::string name = ztFieldString(b.szFileName, sizeof b.szFileName);
      auto full = qualified(name);
      return full ? load(hwnd, *full) : 0;
    }
    // A system id of 0 counts as no selection.
    if (b.bKind == PICKER_KIND_SYSTEM && b.usSystemId) return K::systemImage(b.usSystemId);
    return 0;
  }

  static MRESULT init(HWND hwnd, Block* p) {
    auto state = std::make_unique<PickerState>();
    state->pBlock = p;
    // Every mode other than PICKER_MODE_DIALOG is a page, and a page owns its block because run
    // made that copy for it.
    state->fPage = p && p->ulMode != PICKER_MODE_DIALOG;
    state->fOwnsBlock = state->fPage;
    PickerState* s = state.release();
    WinSetWindowPtr(hwnd, QWL_USER, s);
    if (!p) return MRFROMLONG(FALSE);
    if (!p->hmod) p->hmod = ztCommonModule();
    K::setTexts(hwnd, *p);
    p->hwndHelp = ztCreateDialogHelp(hwnd, p->hmod, K::helpTable(*p), K::helpTitle(*p), p->szHelpLibrary,
                                     sizeof p->szHelpLibrary);
    if (p->hwndHelp) WinAssociateHelpInstance(p->hwndHelp, hwnd);
    HWND name = WinWindowFromID(hwnd, K::kName);
    WinSendMsg(name, EM_SETTEXTLIMIT, MPFROMSHORT(sizeof p->szFileName - 1), nullptr);
    std::string font = ztLoadText(p->hmod, IDS_FIELD_FONT);
    // The size includes the string's terminator.
    if (!font.empty()) WinSetPresParam(name, PP_FONTNAMESIZE, static_cast<ULONG>(font.size() + 1), font.data());
    // A table pointer that came in with the block is not this window's; release would free it.
    p->pSystemTable.set(nullptr);
    p->cSystem = 0;
    // cSystem stays 0 in this case, so the loops over the table do nothing.
    if (p->fNoSystem == 1) {
      WinEnableControl(hwnd, K::kListLabel, FALSE);
      WinEnableControl(hwnd, K::kList, FALSE);
    } else {
      SystemImageEntry* pRows = nullptr;
      if (loadSystemTable(p->hmod, K::kSystemTable, &pRows, &p->cSystem) == 0) {
        p->pSystemTable.set(pRows);
        // Rows are appended in table order. refresh and control use a list row directly as a table
        // index, so the two must not get out of step.
        for (USHORT i = 0; i < p->cSystem; ++i)
          WinSendDlgItemMsg(hwnd, K::kList, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(pRows[i].szName));
      }
    }
    // Has to be there before the first refresh, which shows it through showPreview.
    K::placeholder(*p) = K::loadPlaceholder(hwnd, p->hmod);
    if (p->fAllowExtract == 0) WinShowWindow(WinWindowFromID(hwnd, K::kExtract), FALSE);
    // A handle passed in by the caller is dropped, not released: showPreview would otherwise take
    // it for the old preview and destroy it.
    K::image(*p) = 0;
    p->pfnFileEntryProc = 0;
    p->pfnModuleEntryProc = 0;
    s->pfnOldNameProc = WinSubclassWindow(name, K::nameEntryProc);
    if (!s->fPage) ztsPositionDialog(hwnd);
    // Sent rather than posted, so the controls are filled before init returns. It goes through
    // proc and therefore needs the window word set above.
    WinSendMsg(hwnd, UM_PAGE_REFRESH, nullptr, nullptr);
    return MRFROMLONG(s->fPage ? TRUE : FALSE);
  }

  // Everything the picker holds, once: the table, the help instance, the
  // preview it still owns, the placeholder and a page's private block.
  static void release(HWND hwnd, PickerState& s) {
    if (s.fReleased) return;
    // Set before the work starts, so a message sent to the dialog during the cleanup cannot start
    // a second one.
    s.fReleased = true;
    auto* p = static_cast<Block*>(s.pBlock);
    if (!p) return;
    if (SystemImageEntry* pRows = p->pSystemTable.get()) DosFreeMem(pRows);
    p->pSystemTable.set(nullptr);
    p->cSystem = 0;
    ztDestroyDialogHelp(&p->hwndHelp);
    // The control lets go of the handle before it is destroyed, so it cannot paint a dead image.
    WinSendDlgItemMsg(hwnd, K::kPreview, SM_SETHANDLE, nullptr, nullptr);
    if (!s.fImageHandedOut) {
      releaseImage(*p, K::image(*p));
      K::image(*p) = 0;
    }
    if (K::placeholder(*p)) K::releaseImage(K::placeholder(*p));
    K::placeholder(*p) = 0;
    // Last, because the steps above read the block.
    if (s.fOwnsBlock) DosFreeMem(p);
    s.pBlock = nullptr;
  }

  // Ends the modal dialog: accepted with the image of the evaluated
  // selection, or not (every other ending).
  static void end(HWND hwnd, PickerState& s, Block& b, bool accepted) {
    if (accepted) {
      evaluate(hwnd, b);
      // The result is loaded anew from the selection, so the caller gets a handle of its own and
      // the preview can go. A file name that cannot be qualified still ends with result 1, but
      // with image 0.
      LHANDLE chosen = imageFor(hwnd, b);
      releaseImage(b, K::image(b));
      K::image(b) = chosen;
      s.fImageHandedOut = true;
    } else {
      WinSendDlgItemMsg(hwnd, K::kPreview, SM_SETHANDLE, nullptr, nullptr);
      releaseImage(b, K::image(b));
      K::image(b) = 0;
    }
    K::setResult(b, accepted ? 1 : 0);
    WinDismissDlg(hwnd, accepted ? 1 : 0);
  }

  // Loads the controls from the block.
  static void refresh(HWND hwnd, Block& b) {
    std::string file = ztFieldString(b.szFileName, sizeof b.szFileName);
    WinSetDlgItemText(hwnd, K::kName, file.c_str());
    const SystemImageEntry* pRows = rows(b);
    // -1 means not found yet, and the first hit ends the searches after it. The name and id
    // searches start at 1, because row 0 is no system image. If rows 4 and 7 share an id, the name
    // of row 7 selects 7, and the id without a name selects 4.
    SHORT row = -1;
    std::string name = ztFieldString(b.szSystemName, sizeof b.szSystemName);
    // A name names its own row (several names share an id); an id alone takes its first row.
    for (USHORT i = 1; i < b.cSystem && row < 0; ++i)
      if (!name.empty() && name == ztFieldString(pRows[i].szName, sizeof pRows[i].szName)) row = static_cast<SHORT>(i);
    for (USHORT i = 1; i < b.cSystem && row < 0; ++i)
      if (b.usSystemId && pRows[i].usId == b.usSystemId) row = static_cast<SHORT>(i);
    // Makes the stored id and name agree, whichever of them found the row.
    if (row > 0) {
      b.usSystemId = pRows[row].usId;
      ztSetField(b.szSystemName, pRows[row].szName);
    }
    // The default row is selected in the list but not written to the block. With usSystemId 0 the
    // preview therefore stays the placeholder and OK stays disabled.
    if (row < 0 && file.empty())
      for (USHORT i = 0; i < b.cSystem && row < 0; ++i)
        if (pRows[i].usId == b.usDefaultSystemId) row = static_cast<SHORT>(i);
    selectRow(hwnd, b, row < 0 ? 0 : row);
    showPreview(hwnd, b, 0, false);
    // A file name wins over a system image for the preview.
    if (!file.empty()) {
      auto full = qualified(file);
      WinEnableControl(hwnd, K::kEdit, full ? TRUE : FALSE);
      if (full) {
        ztSetField(b.szDirectory, directoryOf(*full));
        showPreview(hwnd, b, load(hwnd, *full), false);
      } else {
        b.szDirectory[0] = '\0';
      }
      // Text in the field is enough for OK, even when no image could be loaded from it.
      enableOk(hwnd, true);
    } else {
      WinEnableControl(hwnd, K::kEdit, FALSE);
      if (b.usSystemId) showPreview(hwnd, b, K::systemImage(b.usSystemId), false);
      enableOk(hwnd, b.usSystemId != 0);
    }
    WinSendDlgItemMsg(hwnd, K::kPreview, SM_SETHANDLE, MPFROMLONG(K::image(b)), nullptr);
    repaintPreview(hwnd);
  }

  // The controls' selection into a block (OK and the page query).
  static void evaluate(HWND hwnd, Block& b) {
    std::string file = fieldText(hwnd);
    ztSetField(b.szFileName, file);
    b.bFromFile = 1;
    // The selection fields are reset first, so nothing from an earlier selection remains. With an
    // empty field and no row chosen, bKind stays PICKER_KIND_NONE while bFromFile is 1.
    b.bKind = PICKER_KIND_NONE;
    b.szDirectory[0] = '\0';
    b.usSystemId = 0;
    b.szSystemName[0] = '\0';
    if (!file.empty()) {
      if (auto full = qualified(file)) ztSetField(b.szDirectory, directoryOf(*full));
      b.bKind = PICKER_KIND_FILE;
    }
    SHORT sel = listSelection(hwnd);
    // A chosen row overrides the file: bKind and bFromFile set above are replaced, though
    // szFileName keeps its text. This is why picking a file elsewhere sets the list back to row 0.
    if (sel != 0 && sel != LIT_NONE) {
      char text[sizeof b.szSystemName] = {};
      WinSendDlgItemMsg(hwnd, K::kList, LM_QUERYITEMTEXT, MPFROM2SHORT(sel, sizeof text), MPFROMP(text));
      ztSetField(b.szSystemName, text);
      // A page's copy holds the table; a caller's block need not.
      PickerState* s = pickerState(hwnd);
      const Block* own = s ? static_cast<const Block*>(s->pBlock) : nullptr;
      const SystemImageEntry* pRows = own ? rows(*own) : nullptr;
      // The id comes from the first table row with the selected text; without a match it stays 0,
      // and imageFor then gives no image.
      for (USHORT i = 0; own && i < own->cSystem; ++i)
        if (std::strcmp(pRows[i].szName, text) == 0) {
          b.usSystemId = pRows[i].usId;
          break;
        }
      b.bFromFile = 0;
      b.bKind = PICKER_KIND_SYSTEM;
    }
  }

  static MRESULT query(HWND hwnd, Block& own, Block* pOut) {
    if (!pOut) return MRFROMLONG(FALSE);
    // The caller's results stay as they are: a query accepts nothing.
    Block before = *pOut;
    // The copy includes the page's table pointer and help window, which still belong to the page.
    if (pOut != &own) std::memcpy(pOut, &own, sizeof(Block));
    K::keepResults(*pOut, before);
    evaluate(hwnd, *pOut);
    LHANDLE image = imageFor(hwnd, *pOut);
    // A page may be asked to fill its own block. The old preview is released before its handle is
    // overwritten, and showPreview then sees the new handle in place and keeps it.
    if (pOut == &own) releaseImage(own, K::image(own));
    K::image(*pOut) = image;
    if (pOut == &own) showPreview(hwnd, own, image, false);
    return MRFROMLONG(TRUE);
  }

  static void setFile(HWND hwnd, Block& b, PCSZ pszText) {
    // A null text counts as an empty one: the field is cleared and the preview stays as it is.
    std::string text = pszText ? pszText : "";
    WinSetDlgItemText(hwnd, K::kName, text.c_str());
    if (text.empty()) return;
    showPreview(hwnd, b, 0, false);
    if (auto full = qualified(text)) {
      ztSetField(b.szDirectory, directoryOf(*full));
      showPreview(hwnd, b, load(hwnd, *full), true);
    }
  }

  static void control(HWND hwnd, Block& b, USHORT id, USHORT code) {
    if (id == K::kName && code == EN_KILLFOCUS) {
      std::string text = fieldText(hwnd);
      // An empty field says nothing about the image, so a system image in the preview survives
      // leaving the field.
      if (text.empty()) return;
      showPreview(hwnd, b, 0, false);
      if (auto full = qualified(text)) {
        ztSetField(b.szDirectory, directoryOf(*full));
        showPreview(hwnd, b, load(hwnd, *full), true);
      }
    } else if (id == K::kName && code == EN_CHANGE) {
      bool hasText = !fieldText(hwnd).empty();
      // OK needs a name or a row above 0; a selection of -1 or 0 does not count.
      enableOk(hwnd, hasText || listSelection(hwnd) > 0);
      WinEnableControl(hwnd, K::kEdit, hasText ? TRUE : FALSE);
    } else if (id == K::kList && code == CBN_ENTER) {
      SHORT sel = listSelection(hwnd);
      enableOk(hwnd, !fieldText(hwnd).empty() || sel > 0);
      showPreview(hwnd, b, 0, false);
      // Row 0 keeps the placeholder set just before, and the upper bound keeps the index inside
      // the table.
      if (sel > 0 && sel < static_cast<SHORT>(b.cSystem)) showPreview(hwnd, b, K::systemImage(rows(b)[sel].usId), true);
    }
  }

  static void command(HWND hwnd, PickerState& s, Block& b, USHORT id) {
    if (id == DID_OK) {
      // A page has no ending of its own, so OK and Cancel do nothing there.
      if (!s.fPage) end(hwnd, s, b, true);
    } else if (id == K::kCancel || id == DID_CANCEL) {
      if (!s.fPage) end(hwnd, s, b, false);
    } else if (id == IDM_ENTERFILE) {
      std::string text = fieldText(hwnd);
      if (text.empty()) return;
      showPreview(hwnd, b, 0, false);
      showPreview(hwnd, b, load(hwnd, text), true);
    } else if (id == K::kFind) {
      find(hwnd, b);
    } else if (id == K::kExtract) {
      extract(hwnd, b);
    } else if (id == K::kCreate) {
      startIconEditor(hwnd, b.hmod, nullptr);
    } else if (id == K::kEdit) {
      if (auto full = qualified(fieldText(hwnd))) startIconEditor(hwnd, b.hmod, full->c_str());
    } else if (id == K::kReset) {
      // Typing and list choices do not change the name and system id in the block, so loading the
      // controls from it again undoes them.
      if (s.fPage) refresh(hwnd, b);
    } else if (id == K::kDefault) {
      if (s.fPage) restoreDefault(hwnd, b);
    }
  }

  static void find(HWND hwnd, Block& b) {
    PickRequest request;
    request.hwndOwner = hwnd;
    request.hmod = b.hmod;
    request.idTitle = K::findTitle(b);
    request.idFilter = K::findFilter(b);
    request.bMode = PICKER_MODE_OPEN;
    request.fFreeBrowse = b.fFreeBrowse;
    auto picked = pickFile(request);
    if (!picked) return;
    WinSetDlgItemText(hwnd, K::kName, picked->path().c_str());
    ztSetField(b.szDirectory, picked->directory);
    showPreview(hwnd, b, 0, false);
    if (LHANDLE h = load(hwnd, picked->path())) {
      showPreview(hwnd, b, h, true);
      // Only once an image has loaded does the list go back to row 0; a row still chosen would win
      // over the file in evaluate.
      selectRow(hwnd, b, 0);
      enableOk(hwnd, true);
    }
  }

  static void extract(HWND hwnd, Block& b) {
    PickRequest request;
    request.hwndOwner = hwnd;
    request.hmod = b.hmod;
    request.idTitle = IDS_FIND_MODULE;
    request.idTypes = IDS_TYPES_MODULES;
    request.bMode = PICKER_MODE_OPEN;
    request.fFreeBrowse = b.fFreeBrowse;
    auto picked = pickFile(request);
    if (!picked) return;
    // Starts zeroed, so usResult is also 0 when the extraction fails before it sets a result.
    Block x{};
    x.hwndOwner = hwnd;
    x.fFreeBrowse = b.fFreeBrowse;
    K::prepareExtraction(x, b);
    ztSetField(x.szDirectory, picked->directory);
    ztSetField(x.szFileName, picked->name);
    K::extractFunc(&x);
    if (x.usResult == 0) return;
    std::string directory = ztFieldString(x.szDirectory, sizeof x.szDirectory);
    std::string path = directory + ztFieldString(x.szFileName, sizeof x.szFileName);
    // The extracted image becomes the preview and is from here on the picker's to release.
    showPreview(hwnd, b, K::image(x), true);
    WinSetDlgItemText(hwnd, K::kName, path.c_str());
    ztSetField(b.szDirectory, directory);
    // With row 0 chosen, evaluate takes the saved file named in the field.
    selectRow(hwnd, b, 0);
  }

  static void restoreDefault(HWND hwnd, Block& b) {
    std::string file = ztFieldString(b.szDefaultFile, sizeof b.szDefaultFile);
    WinSetDlgItemText(hwnd, K::kName, file.c_str());
    // Row 0 stays selected when no table row has the default id.
    SHORT row = 0;
    for (USHORT i = 0; i < b.cSystem; ++i)
      if (rows(b)[i].usId == b.usDefaultSystemId) {
        row = static_cast<SHORT>(i);
        break;
      }
    selectRow(hwnd, b, row);
    showPreview(hwnd, b, 0, false);
    WinEnableControl(hwnd, K::kEdit, file.empty() ? FALSE : TRUE);
    if (!file.empty()) {
      LHANDLE h = load(hwnd, file);
      showPreview(hwnd, b, h, false);
      // Here OK depends on the default file giving an image, whereas refresh enables it for a name
      // alone.
      enableOk(hwnd, h != 0);
    } else if (b.usDefaultSystemId) {
      showPreview(hwnd, b, K::systemImage(b.usDefaultSystemId), false);
      enableOk(hwnd, true);
    } else {
      enableOk(hwnd, false);
    }
    WinSendDlgItemMsg(hwnd, K::kPreview, SM_SETHANDLE, MPFROMLONG(K::image(b)), nullptr);
    repaintPreview(hwnd);
  }
};

}  // namespace ztpick
