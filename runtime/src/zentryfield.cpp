/*
 * An entry field that can carry a validator: text() returns the content after the validator's
 * strip, and validate() judges that stripped text.
 */
#include "ztclass/zentryfield.h"

ZEntryField::ZEntryField(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rectangle,
                         const IResourceId& text, IEntryField::Style style)
    : IEntryField(id, parent, owner, rectangle, style) {
  setText(text);
}

ZEntryField::ZEntryField(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rectangle,
                         IEntryField::Style style)
    : IEntryField(id, parent, owner, rectangle, style) {}

// Only stores the validator; to filter keys and pastes it must also be attached to this field
// through its handleEventsFor.
ZEntryField& ZEntryField::setValidator(ZValidator* validator) {
  validator_ = validator;
  return *this;
}

bool ZEntryField::validate(unsigned long) {
  // A field without a validator reports false, the same answer as for an invalid text.
  if (!validator_) return false;
  return validator_->isValid(text(), 0);
}

IString ZEntryField::text() const {
  IString result = IEntryField::text();
  if (validator_) validator_->strip(result);
  return result;
}

ZEntryField& ZEntryField::setText(const char* text) {
  IEntryField::setText(text);
  return *this;
}

ZEntryField& ZEntryField::setText(const IResourceId& text) {
  IEntryField::setText(text);
  return *this;
}
