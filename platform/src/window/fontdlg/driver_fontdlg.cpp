// The driver's verbs for the font dialog.
#include "pm/driver_fontdlg.h"

namespace pm::driver {

namespace {

// Ties a check box to its selection bit, so chooseFont can treat all the boxes in one loop.
struct Box {
  USHORT id;
  USHORT flag;
};
constexpr Box kBoxes[] = {
    {DID_FONTDLG_BOLD, FATTR_SEL_BOLD},     {DID_FONTDLG_ITALIC, FATTR_SEL_ITALIC}, {DID_OUTLINE, FATTR_SEL_OUTLINE},
    {DID_UNDERSCORE, FATTR_SEL_UNDERSCORE}, {DID_STRIKEOUT, FATTR_SEL_STRIKEOUT},
};

// Replaces a field's whole text as a person does: Home, Shift+End, then type.
void retype(const Window& dlg, USHORT id, const std::string& text) {
  // Keys go to the window with the focus, so this comes first. Shift+End then selects the old text
  // and typing replaces it.
  dlg.focus(id);
  dlg.press(VK_HOME);
  dlg.press(VK_END, KC_SHIFT);
  // Typing nothing would leave the selected text in place, so it is deleted instead.
  if (text.empty())
    dlg.press(VK_DELETE);
  else
    dlg.type(text);
}

}  // namespace

// A size of 0 or less empties the size field, which the dialog's default procedure refuses on OK.
void chooseFont(const Window& dlg, const FontChoice& choice) {
  retype(dlg, DID_FONTDLG_NAME, choice.face);
  retype(dlg, DID_FONTDLG_SIZE, choice.pointSize > 0 ? std::to_string(choice.pointSize) : "");
  for (const auto& b : kBoxes) {
    const bool want = (choice.selection & b.flag) != 0;
    // A click toggles the box, so it is made just where the state differs.
    if ((dlg.checked(b.id) == 1) != want) dlg.click(b.id);
  }
  dlg.click(DID_OK);
}

void onFontDialog(DialogAction action, std::thread::id thread) { onDialog(IDD_FONTDLG, std::move(action), thread); }

void answerFontDialog(FontChoice choice, std::thread::id thread) {
  // choice is captured by copy because the action may run after this function has returned.
  onFontDialog([choice](Window& dlg) { chooseFont(dlg, choice); }, thread);
}

void cancelFontDialog(std::thread::id thread) {
  onFontDialog([](Window& dlg) { dlg.click(DID_CANCEL); }, thread);
}

}  // namespace pm::driver
