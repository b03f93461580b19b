// What the bitmap extraction and the icon and pointer extraction share: one
// dialog procedure over a kind K that names the block, the controls, the
// resource kind read out of the module file, and how a record's image is
// made, shown and released.
//
// Each container record remembers the image block it shows (its extra bytes
// hold the block's index), so that saving writes the block of the record
// the person selected.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "pages/dialog_support.h"
#include "pickers/image_picker_core.h"
#include "pickers/image_support.h"
#include "pickers/imagepicker.h"
#include "pm/memory.h"
#include "pm/win.h"
#include "pm/win_container.h"
#include "pm/win_controls.h"
#include "records/records.h"
#include "zts.h"
#include "zts_images.h"

namespace ztpick {

// Runs a modal dialog that reads the images out of a module file, shows them as container records
// and saves the selected one to a file. run starts it on a copy of the caller's block; init puts
// an ExtractState in the window word, and proc finds the block through it. fill reads the module
// and makes one record per usable image, and refill clears the old records first. save and cancel
// both go through releaseAll before they dismiss the dialog, and fReleased keeps the later
// WM_DESTROY from releasing a second time, which would destroy the image just handed to the
// caller.
struct ExtractState {
  void* pBlock = nullptr;  // the working block of the extract function
  // Null until init has subclassed the field; WM_DESTROY restores the field's procedure when this
  // is set.
  PFNWP pfnOldModuleProc = nullptr;
  std::string loadedModule;  // the module file the records come from
  // Set by releaseAll and cleared by fill, which brings in new things to release.
  bool fReleased = false;
};

inline ExtractState* extractState(HWND hwnd) { return static_cast<ExtractState*>(WinQueryWindowPtr(hwnd, QWL_USER)); }

// What a record holds behind its header: the index of its image block and
// its text, the image's place in the module file ("1", "2" ...).
struct ImageRecordData {
  // Position in pExtracted, not in the container. The two differ when a block yields no image: of
  // blocks 0, 1 and 2 with 1 unusable, the records hold 0 and 2 and read "1" and "3".
  ULONG iBlock;
  // Ten digits of the largest 32-bit number and the terminator take 11 bytes.
  char szText[12];
};

// Valid just for records that insertRecord allocated with these extra bytes, in a container that
// uses full RECORDCOREs; mini records have a shorter header, and the offset would be wrong.
inline ImageRecordData& recordData(PRECORDCORE record) {
  return *reinterpret_cast<ImageRecordData*>(reinterpret_cast<BYTE*>(record) + sizeof(RECORDCORE));
}

template <class K>
class ImageExtraction {
 public:
  using Block = typename K::Block;

  static MRESULT proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) return init(hwnd, static_cast<Block*>(PVOIDFROMMP(mp2)));
    ExtractState* s = extractState(hwnd);
    Block* p = s ? static_cast<Block*>(s->pBlock) : nullptr;
    if (msg == WM_DESTROY) {
      if (s) {
        // The field outlives this message: it gets its own procedure back.
        if (s->pfnOldModuleProc) WinSubclassWindow(WinWindowFromID(hwnd, K::kModule), s->pfnOldModuleProc);
        // Must run before the window word is cleared, because releaseAll looks up fReleased there.
        if (p) releaseAll(hwnd, *p, 0);
        WinSetWindowPtr(hwnd, QWL_USER, nullptr);
        std::unique_ptr<ExtractState> owned(s);
      }
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
    // Covers messages that arrive before WM_INITDLG and a dialog created without a block.
    if (!p) return WinDefDlgProc(hwnd, msg, mp1, mp2);
    switch (msg) {
      case WM_CONTROL: {
        USHORT id = SHORT1FROMMP(mp1);
        USHORT code = SHORT2FROMMP(mp1);
        if (id == K::kModule && code == EN_KILLFOCUS) {
          std::string text = moduleText(hwnd);
          // Leaving the field reads the module again only if the text differs from the one loaded.
          // Enter (IDM_ENTERMODULE) has no such test, so it can reread a file that changed on
          // disk.
          if (!text.empty() && text != s->loadedModule) refill(hwnd, *s, *p, text);
        } else if (id == K::kContainer && code == CN_ENTER) {
          save(hwnd, *p);
        } else if (id == K::kContainer && code == CN_HELP) {
          if (HWND help = helpInstance(hwnd, *p))
            WinSendMsg(help, HM_DISPLAY_HELP, MPFROMLONG(K::containerHelp(*p)), MPFROMSHORT(HM_RESOURCEID));
        }
        return nullptr;
      }
      case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
          case DID_OK:
            save(hwnd, *p);
            break;
          case DID_CANCEL:
            cancel(hwnd, *p);
            break;
          case IDM_ENTERMODULE: {
            std::string text = moduleText(hwnd);
            if (!text.empty()) refill(hwnd, *s, *p, text);
            break;
          }
          default:
            if (SHORT1FROMMP(mp1) == K::kFind) find(hwnd, *s, *p);
            break;
        }
        return nullptr;
      case WM_HELP:
        if (p->hwndHelp && WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(hwnd, K::kHelp)) {
          WinSendMsg(p->hwndHelp, HM_DISPLAY_HELP, MPFROMLONG(K::helpPanel(*p)), MPFROMSHORT(HM_RESOURCEID));
          return nullptr;
        }
        break;
      case WM_CLOSE:
        cancel(hwnd, *p);
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }

  // hwnd is the entry field, so the state is found through its parent, the dialog.
  static MRESULT moduleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ExtractState* s = extractState(WinQueryWindow(hwnd, QW_PARENT));
    return nameFieldProc<IDM_ENTERMODULE>(hwnd, msg, mp1, mp2, s ? s->pfnOldModuleProc : nullptr);
  }

  // ztExtractBitmapFunc / ztExtractIconFunc: the dialog on a working copy;
  // the caller's block learns the result.
  static LONG run(Block* pBlock) {
    // The return value does not tell how the dialog ended: a null block, a cancel and a failed
    // dialog give 0 too. Callers read usResult.
    if (!pBlock) return 0;
    Block work = *pBlock;
    work.hmod = ztCommonModule();
    work.usResult = 0;
    // The copy must not carry the caller's block list, since fill begins by releasing whatever
    // list it finds.
    work.pExtracted.set(nullptr);
    work.cExtracted = 0;
    K::image(work) = 0;
    ULONG rc = WinDlgBox(HWND_DESKTOP, pBlock->hwndOwner, K::dialogProc, work.hmod, K::kDialog, &work);
    pBlock->usResult = rc == DID_ERROR ? 0 : work.usResult;
    // The caller's directory, name and image change only on a save; the image handle then belongs
    // to the caller.
    if (pBlock->usResult == 1) {
      pBlock->bFromFile = 1;
      std::memcpy(pBlock->szDirectory, work.szDirectory, sizeof work.szDirectory);
      std::memcpy(pBlock->szFileName, work.szFileName, sizeof work.szFileName);
      K::image(*pBlock) = K::image(work);
    }
    return 0;
  }

 private:
  static std::string moduleText(HWND hwnd) {
    char text[256] = {};
    WinQueryDlgItemText(hwnd, K::kModule, sizeof text, text);
    return text;
  }

  static HWND helpInstance(HWND hwnd, const Block& b) { return b.hwndHelp ? b.hwndHelp : WinQueryHelpInstance(hwnd); }

  static MRESULT init(HWND hwnd, Block* p) {
    auto state = std::make_unique<ExtractState>();
    state->pBlock = p;
    ExtractState* s = state.release();
    // Stored even when there is no block, so that WM_DESTROY finds the state and frees it.
    WinSetWindowPtr(hwnd, QWL_USER, s);
    if (!p) return MRFROMLONG(FALSE);
    p->hwndContainer = WinWindowFromID(hwnd, K::kContainer);
    if (p->hwndHelp) WinAssociateHelpInstance(p->hwndHelp, hwnd);
    K::setTexts(hwnd, *p);
    K::configureContainer(p->hwndContainer);
    WinSendDlgItemMsg(hwnd, K::kModule, EM_SETTEXTLIMIT, MPFROMSHORT(sizeof p->szFileName - 1), nullptr);
    // Joined without a separator, so the directory has to end in its own backslash.
    std::string module =
        ztFieldString(p->szDirectory, sizeof p->szDirectory) + ztFieldString(p->szFileName, sizeof p->szFileName);
    WinSetDlgItemText(hwnd, K::kModule, module.c_str());
    ztsPositionDialog(hwnd);
    // fill also notes the path in loadedModule, so the first loss of focus with unchanged text
    // reads nothing.
    fill(hwnd, *s, *p, module);
    s->pfnOldModuleProc = WinSubclassWindow(WinWindowFromID(hwnd, K::kModule), K::moduleEntryProc);
    return MRFROMLONG(FALSE);
  }

  static PRECORDCORE firstRecord(const Block& b) {
    return static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(b.hwndContainer, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
  }
  static PRECORDCORE nextRecord(const Block& b, PRECORDCORE record) {
    return static_cast<PRECORDCORE>(PVOIDFROMMR(
        WinSendMsg(b.hwndContainer, CM_QUERYRECORD, MPFROMP(record), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER))));
  }

  // Removes and frees every record, releasing its image unless it is kept.
  static void clearRecords(const Block& b, LHANDLE keep) {
    if (!b.hwndContainer) return;
    // The images go first: CMA_FREE below frees the records' memory, not the pointers or bitmaps
    // whose handles they hold, and the handles are lost with the records.
    for (PRECORDCORE r = firstRecord(b); r; r = nextRecord(b, r)) {
      LHANDLE h = K::recordImage(r);
      if (h && h != keep) K::releaseImage(h);
    }
    WinSendMsg(b.hwndContainer, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE));
  }

  static void releaseBlocks(Block& b) {
    releaseImageBlocks(b.pExtracted.get(), b.cExtracted);
    b.pExtracted.set(nullptr);
    b.cExtracted = 0;
  }

  // keep is the one handle that outlives the records, the image save hands on; 0 spares none.
  static void releaseAll(HWND hwnd, Block& b, LHANDLE keep) {
    ExtractState* s = extractState(hwnd);
    if (s && s->fReleased) return;
    clearRecords(b, keep);
    releaseBlocks(b);
    if (s) s->fReleased = true;
  }

  static void refill(HWND hwnd, ExtractState& s, Block& b, const std::string& module) {
    // The old records must go before fill replaces the block list, because their iBlock values
    // index the old one.
    clearRecords(b, 0);
    fill(hwnd, s, b, module);
  }

  // Keeps the first `kept` image blocks (the ones records show) and releases the rest.
  static void keepBlocks(Block& b, ULONG kept) {
    // With nothing kept the list pointer becomes null as well; otherwise the pointer stays and the
    // count shrinks, so the indexes held by records remain valid.
    if (kept == 0) {
      releaseBlocks(b);
      return;
    }
    releaseImageBlocks(b.pExtracted.get(), b.cExtracted, kept);
    b.cExtracted = kept;
  }

  static void fill(HWND hwnd, ExtractState& s, Block& b, const std::string& module) {
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE));
    releaseBlocks(b);
    s.fReleased = false;
    s.loadedModule = module;
    IMAGEBLOCK* pBlocks = nullptr;
    ULONG cBlocks = 0;
    // A module that cannot be read is treated like one without images: the outputs are reset and
    // the message below appears.
    if (ztsReadModuleImages(module.c_str(), K::kResourceType, K::variant(b), &pBlocks, &cBlocks) != NO_ERROR) {
      pBlocks = nullptr;
      cBlocks = 0;
    }
    b.pExtracted.set(pBlocks);
    b.cExtracted = cBlocks;
    ULONG inserted = 0;
    for (ULONG i = 0; i < cBlocks; ++i) {
      LHANDLE h = K::makeImage(pBlocks[i], b);
      if (!h) continue;  // a block that is no image of the kind gets no record
      // When the container takes no more records, the loop stops. With 5 blocks and a failure at i
      // = 3, this image is released, blocks 0 to 2 stay and cExtracted becomes 3.
      if (!insertRecord(b, i, h)) {
        K::releaseImage(h);
        keepBlocks(b, i);
        break;
      }
      ++inserted;
    }
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
    if (inserted == 0) {
      std::string text = ztLoadText(b.hmod, K::noImagesText(b));
      std::string title = ztLoadText(b.hmod, IDS_MESSAGE_TITLE);
      WinMessageBox(HWND_DESKTOP, hwnd, text.c_str(), title.c_str(), 0, MB_OK | MB_INFORMATION | MB_MOVEABLE);
    }
    ztsSetDialogState(hwnd, inserted ? 1 : 0);
  }

  // On true the record holds h and clearRecords releases it; on false h is still the caller's to
  // release.
  static bool insertRecord(const Block& b, ULONG index, LHANDLE h) {
    auto record = static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(b.hwndContainer, CM_ALLOCRECORD, MPFROMLONG(sizeof(ImageRecordData)), MPFROMLONG(1))));
    if (!record) return false;
    record->flRecordAttr |= CRA_RECORDREADONLY;
    ImageRecordData& data = recordData(record);
    data.iBlock = index;
    std::snprintf(data.szText, sizeof data.szText, "%lu", static_cast<unsigned long>(index + 1));
    // The three text pointers aim into the record's own extra bytes, so the text lives as long as
    // the record and needs no freeing.
    record->pszIcon.set(data.szText);
    record->pszName.set(data.szText);
    record->pszText.set(data.szText);
    K::setRecordImage(record, h);
    RECORDINSERT insert{};
    insert.cb = sizeof insert;
    insert.pRecordOrder = CMA_END_RECORD;
    insert.pRecordParent = nullptr;
    insert.fInvalidateRecord = TRUE;
    insert.zOrder = CMA_TOP;
    insert.cRecordsInsert = 1;
    if (!WinSendMsg(b.hwndContainer, CM_INSERTRECORD, MPFROMP(record), MPFROMP(&insert))) {
      // The message takes an array of record pointers, hence the address of the variable and a
      // count of 1.
      WinSendMsg(b.hwndContainer, CM_FREERECORD, MPFROMP(&record), MPFROMLONG(1));
      return false;
    }
    return true;
  }

  static void find(HWND hwnd, ExtractState& s, Block& b) {
    PickRequest request;
    request.hwndOwner = hwnd;
    request.hmod = b.hmod;
    request.idTitle = IDS_FIND_MODULE;
    request.idTypes = IDS_TYPES_MODULES;
    request.initialPath = moduleText(hwnd);
    request.bMode = PICKER_MODE_OPEN;
    request.fFreeBrowse = b.fFreeBrowse;
    auto picked = pickFile(request);
    if (!picked) return;
    ztSetField(b.szDirectory, picked->directory);
    ztSetField(b.szFileName, picked->name);
    // refill stores this path in loadedModule before the field shows it, so leaving the field does
    // not read the module again.
    refill(hwnd, s, b, picked->path());
    WinSetDlgItemText(hwnd, K::kModule, picked->path().c_str());
  }

  static void message(HWND hwnd, const Block& b, const std::string& text) {
    std::string title = ztLoadText(b.hmod, IDS_MESSAGE_TITLE);
    WinMessageBox(HWND_DESKTOP, hwnd, text.c_str(), title.c_str(), 0, MB_OK | MB_INFORMATION | MB_MOVEABLE);
  }

  // Save as: the selected record's image block into a file the person
  // names. Nothing changes unless the whole file is written.
  static void save(HWND hwnd, Block& b) {
    auto selected = static_cast<PRECORDCORE>(PVOIDFROMMR(
        WinSendMsg(b.hwndContainer, CM_QUERYRECORDEMPHASIS, MPFROMP(CMA_FIRST_RECORD), MPFROMSHORT(CRA_SELECTED))));
    IMAGEBLOCK* pBlocks = b.pExtracted.get();
    if (!selected || !pBlocks) return;
    ULONG index = recordData(selected).iBlock;
    // The index is checked against the current count, and a block without data cannot be saved.
    if (index >= b.cExtracted || !pBlocks[index].pData) return;
    PickRequest request;
    request.hwndOwner = hwnd;
    request.hmod = b.hmod;
    request.idTitle = IDS_ENTER_FILENAME;
    request.idFilter = K::saveFilter(b);
    request.bMode = PICKER_MODE_SAVEAS;
    request.fFreeBrowse = b.fFreeBrowse;
    auto picked = pickFile(request);
    if (!picked) return;
    bool opened = false;
    // Zero means written. On failure opened chooses between the two messages, and the dialog stays
    // open for another try.
    if (APIRET rc = writeImageFile(picked->path(), pBlocks[index], &opened)) {
      message(hwnd, b,
              ztFormatText(ztLoadText(b.hmod, opened ? IDS_SAVE_WRITE_FAILED : IDS_SAVE_OPEN_FAILED),
                           {std::to_string(rc)}));
      return;
    }
    ztSetField(b.szDirectory, picked->directory);
    ztSetField(b.szFileName, picked->name);
    // The image is taken while the record still exists, and releaseAll must then spare it: for a
    // kind that returns the record's own handle, releasing without keep would give the caller a
    // destroyed one.
    LHANDLE image = K::savedImage(hwnd, b, selected, picked->path());
    releaseAll(hwnd, b, image);
    K::image(b) = image;
    b.usResult = 1;
    WinDismissDlg(hwnd, 1);
  }

  static void cancel(HWND hwnd, Block& b) {
    b.usResult = 0;
    releaseAll(hwnd, b, 0);
    WinDismissDlg(hwnd, 0);
  }
};

}  // namespace ztpick
