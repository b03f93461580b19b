/*
 * Keeps an entry field's text in the shape of a mask by controlling the edits instead of leaving
 * them to the field. Key and edit events first copy the field's selection into selection_, which
 * the later steps read; the zmask functions then supply a position or a new text, which is applied
 * to the field. Typing, pasting and cursor keys end in adjustPosition, which shifts the cursor as
 * the layout asks. A refused key or paste sounds the alarm and leaves the text alone.
 */
#include "ztclass/zmaskvalidator.h"

#include "pm/win.h"
#include "pm/win_controls.h"
#include "uiclass/iclipboard.h"

const int ZMaskValidator::left = zmask::kLeft;
const int ZMaskValidator::right = zmask::kRight;

ZMaskValidator::ZMaskValidator(const char* mask) : ZValidator(1), layout_(zmask::buildLayout(IString(mask))) {}

ZMaskValidator::~ZMaskValidator() {
  // The helpers detach themselves as members; the validator as an IHandler.
}

void ZMaskValidator::fillMasks() { layout_ = zmask::buildLayout(layout_.mask); }

ZMaskValidator& ZMaskValidator::handleEventsFor(IWindow* entryField) {
  ZValidator::handleEventsFor(entryField);
  focusHandler_.handleEventsFor(entryField);
  secondHandler_.handleEventsFor(entryField);
  return *this;
}

ZMaskValidator& ZMaskValidator::stopHandlingEventsFor(IWindow* entryField) {
  secondHandler_.stopHandlingEventsFor(entryField);
  focusHandler_.stopHandlingEventsFor(entryField);
  ZValidator::stopHandlingEventsFor(entryField);
  return *this;
}

bool ZMaskValidator::isValid(const char* text, int) const { return zmask::isValidText(layout_, IString(text)); }

void ZMaskValidator::strip(IString&) {}

void ZMaskValidator::fill(IString& text) { text = layout_.templateText; }

IEntryField* ZMaskValidator::entryFieldOf(const IEvent& event) { return dynamic_cast<IEntryField*>(event.window()); }

void ZMaskValidator::readSelection(IEntryField* field) { selection_ = field->selectedRange(); }

// Once the window is known to be an entry field the answer is true, accepted or not, so the field
// does not insert the key by itself; the one insertion is the defaultProcedure call below.
bool ZMaskValidator::characterKeyPress(IKeyboardEvent& event) {
  IEntryField* field = entryFieldOf(event);
  if (!field) return false;
  readSelection(field);
  const IString text = field->IWindow::text();
  const char* typed = event.mixedCharacter();
  const std::size_t p =
      zmask::acceptedPosition(layout_, text, selection_.lower, selection_.upper, static_cast<unsigned char>(typed[0]));
  // A second byte means a double-byte character, which is refused like a key with no position to
  // go to. Nothing has been changed yet, so text and selection stay as they were.
  if (p == zmask::npos || typed[1] != '\0') {
    error();
    return true;
  }
  if (selection_.lower != selection_.upper) {
    // Typing over a selection: the template goes back into it and the key
    // lands on its first input position, so the text keeps its shape.
    field->IWindow::setText(zmask::restoreTemplate(layout_, text, selection_.lower, selection_.upper));
  }
  // The cursor must go to p after setText, and overwrite mode makes the key replace the character
  // there; in insert mode it would push the rest of the text right and break the mask.
  field->setCursorPosition(p);
  field->enableOverwrite();
  IEvent key(event);
  field->defaultProcedure(key);
  adjustPosition(field, right);
  return true;
}

bool ZMaskValidator::virtualKeyPress(IKeyboardEvent& event) {
  IEntryField* field = entryFieldOf(event);
  if (!field) return false;
  readSelection(field);
  switch (event.virtualKey()) {
    case VK_INSERT:
      // Shift+Ins and Ctrl+Ins are paste and copy: the field sends itself
      // EM_PASTE or EM_COPY, which dispatchHandlerEvent judges.
      if (event.isShiftDown() || event.isCtrlDown()) return false;
      error();
      return true;
    case VK_DELETE:
      if (event.isShiftDown()) return false;  // a cut: EM_CUT
      return deleteKey(field);
    case VK_BACKSPACE:
      // With no input position left of the cursor the Left key would come
      // back to the cursor and the Delete blank the character right of it.
      if (!zmask::hasInputBefore(layout_, selection_.upper)) {
        error();
        return true;
      }
      // Sent as events, not passed to defaultProcedure, so that both keys come back through this
      // method: Left is adjusted to the mask and Delete then blanks the character at the new
      // position.
      field->sendEvent(IKeyboardEvent::virtualKeyEvent(field, VK_LEFT));
      field->sendEvent(IKeyboardEvent::virtualKeyEvent(field, VK_DELETE));
      return true;
    // Home lands at the left end, so any adjustment is asked for to the right, as for the Right
    // key; End and Left ask for the opposite.
    case VK_HOME:
    case VK_RIGHT:
      return moveKey(field, event, right);
    case VK_END:
    case VK_LEFT:
      return moveKey(field, event, left);
    default:
      return false;
  }
}

bool ZMaskValidator::dispatchHandlerEvent(IEvent& event) {
  IEntryField* field = entryFieldOf(event);
  if (!field) return ZValidator::dispatchHandlerEvent(event);
  bool done = false;
  switch (event.eventId()) {
    case EM_PASTE:
      readSelection(field);
      done = paste(field);
      break;
    case EM_CUT:
    case EM_CLEAR:
      readSelection(field);
      if (selection_.lower == selection_.upper) return false;  // nothing to take: the field does nothing
      done = clearSelection(field, event.eventId() == EM_CUT);
      break;
    default:
      return ZValidator::dispatchHandlerEvent(event);
  }
  // The event counts as handled even when the edit was refused, since the field would otherwise
  // carry it out unchecked; the refusal shows only in the FALSE result.
  event.setResult(MRFROMLONG(done ? TRUE : FALSE));
  return true;
}

bool ZMaskValidator::paste(IEntryField* field) {
  const IString pasted = pastedText();
  if (pasted.length() == 0) return false;
  const zmask::Edit edit =
      zmask::pasteText(layout_, field->IWindow::text(), selection_.lower, selection_.upper, pasted);
  if (!edit.accepted) {
    error();
    return false;
  }
  field->IWindow::setText(edit.text);
  field->setCursorPosition(edit.cursor);
  adjustPosition(field, right);
  return true;
}

bool ZMaskValidator::clearSelection(IEntryField* field, bool toClipboard) {
  const IString text = field->IWindow::text();
  if (toClipboard) {
    const std::string& bytes = text.str();
    // Keeps both ends inside the text: a selection of 3 to 20 in 8 bytes copies the 5 bytes from 3
    // on, and a start past the end gives an empty string instead of a throw from substr.
    const std::size_t lower = std::min<std::size_t>(selection_.lower, bytes.size());
    const std::size_t upper = std::min<std::size_t>(selection_.upper, bytes.size());
    IClipboard().setText(bytes.substr(lower, upper - lower).c_str());
  }
  return deleteKey(field);
}

bool ZMaskValidator::deleteKey(IEntryField* field) {
  const IString text = field->IWindow::text();
  field->IWindow::setText(zmask::deleteSelection(layout_, text, selection_.lower, selection_.upper));
  // selection_ still holds the range from before setText, so the cursor returns to the start of
  // what was deleted.
  field->setCursorPosition(selection_.lower);
  return true;
}

bool ZMaskValidator::moveKey(IEntryField* field, IKeyboardEvent& event, int direction) {
  IEvent key(event);
  field->defaultProcedure(key);
  adjustPosition(field, direction);
  return true;
}

bool ZMaskValidator::adjustPosition(IEntryField* field, int direction) {
  const unsigned long position = field->selectedRange().upper;
  const zmask::Adjustment step = zmask::adjustment(layout_, position, direction);
  const unsigned short key = step.direction == right ? VK_RIGHT : VK_LEFT;
  for (std::size_t i = 0; i < step.moves; ++i) {
    IEvent move = IKeyboardEvent::virtualKeyEvent(field, key);
    // Sending the key as an event would lead back through virtualKeyPress and moveKey into this
    // method.
    field->defaultProcedure(move);
  }
  return step.moves != 0;
}

bool ZMaskValidator::FocusHandler::dispatchHandlerEvent(IEvent& event) {
  if (event.eventId() != WM_SETFOCUS) return false;
  if (IEntryField* field = entryFieldOf(event)) {
    field->enableOverwrite();
    field->sendEvent(IKeyboardEvent::virtualKeyEvent(field, VK_HOME));
  }
  return false;
}
