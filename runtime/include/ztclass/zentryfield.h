// ZEntryField: an entry field that carries a validator.
#pragma once

#include "uiclass/ientryfield.h"
#include "uiclass/iresourceid.h"
#include "ztclass/zvalidator.h"

class ZEntryField : public IEntryField {
 public:
  // Creates the field and sets its text from the string resource `text`.
  ZEntryField(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rectangle, const IResourceId& text,
              IEntryField::Style style = IEntryField::defaultStyle());
  ZEntryField(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rectangle,
              IEntryField::Style style = IEntryField::defaultStyle());

  // The field does not own its validator. setValidator only remembers it: the
  // caller attaches it as keyboard handler (validator->handleEventsFor(field)).
  ZValidator* validator() const { return validator_; }
  ZEntryField& setValidator(ZValidator* validator);

  // False without a validator; else whether the validator accepts text().
  // The argument is not used.
  bool validate(unsigned long = 0);

  // The field's text, through the validator's strip when there is one.
  IString text() const override;
  ZEntryField& setText(const char* text) override;
  ZEntryField& setText(const IResourceId& text) override;

 private:
  ZValidator* validator_ = nullptr;
};
