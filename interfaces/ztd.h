// ZTDOB: the data-object member picker.
#pragma once

#include <functional>

#include "pm/base.h"
#include "pm/layout.h"

#pragma pack(push, 1)
// The request a designer hands to the picker (476 bytes).
struct ZtdMemberRequest {
  char szTitle[64];        // 0   dialog title
  char szReserved[64];     // 64  zero
  LONG lTypeFilter;        // 128 member type filter (44 text, 62 numeric)
  SHORT sLevels;           // 132 3: file, structure, member
  LONG fHasMember;         // 134 1 = the three names below are filled in
  char szDataObject[128];  // 138 in/out: data object file name
  char szStructure[64];    // 266 in/out: structure name
  char szMember[144];      // 330 in/out: member name
  SHORT fChosen;           // 474 out: 1 = the user chose a member
};
#pragma pack(pop)
ZT_LAYOUT(ZtdMemberRequest, 476);
ZT_OFFSET(ZtdMemberRequest, szDataObject, 138);
ZT_OFFSET(ZtdMemberRequest, szMember, 330);
ZT_OFFSET(ZtdMemberRequest, fChosen, 474);

extern "C" {

// Lets the user pick a data object member. The stand-in has no data object
// browser of its own: it asks the chooser installed with
// ztd::setMemberChooser, and without one leaves the request unchanged with
// fChosen 0. Returns 0.
LONG ztdPickMember(HWND hwndOwner, ZtdMemberRequest* pRequest);

}  // extern "C"

namespace ztd {

// Fills the request's names and returns true when a member was chosen.
using MemberChooser = std::function<bool(ZtdMemberRequest& request)>;
__attribute__((visibility("default"))) void setMemberChooser(MemberChooser chooser);

}  // namespace ztd
