// Resources of a module as the window system and the control program read them.
//
// Each library carries its resources, compiled from the text scripts in its
// resources/ folder by the project's resource compiler. They are found by
// module handle, resource type and id. Styles of dialog items are kept as the
// names written in the script (plus a numeric part); the window system turns
// the names into its style bits when it creates the controls.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pm/base.h"

// Resource types as DosGetResource knows them.
inline constexpr ULONG RT_POINTER = 1;
inline constexpr ULONG RT_BITMAP = 2;
inline constexpr ULONG RT_MENU = 3;
inline constexpr ULONG RT_DIALOG = 4;
inline constexpr ULONG RT_STRING = 5;
inline constexpr ULONG RT_ACCELTABLE = 8;
inline constexpr ULONG RT_RCDATA = 9;
inline constexpr ULONG RT_HELPTABLE = 13;
inline constexpr ULONG RT_HELPSUBTABLE = 14;
inline constexpr ULONG RT_ICON = 20;  // the stand-in's own type number for icons

inline constexpr APIRET ERROR_INVALID_MODULETYPE = 190;
inline constexpr APIRET ERROR_RESOURCE_NOT_FOUND = 1814;

// The raw bytes of a resource; the module owns them for as long as it is loaded.
// Handle 0 stands for the program module (pm::modules::setProgramModule).
// Errors: ERROR_INVALID_HANDLE (6) for a handle that names no loaded module,
// ERROR_RESOURCE_NOT_FOUND when the module has no such resource.
// DosFreeResource accepts what DosGetResource gave (ERROR_INVALID_ADDRESS
// for anything else); the bytes stay with the module.
APIRET DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PPVOID ppb);
APIRET DosFreeResource(PVOID pb);
APIRET DosQueryResourceSize(HMODULE hmod, ULONG idType, ULONG idName, ULONG* pcb);

namespace pm::res {

struct PresParam {
  std::string name;   // e.g. "FONTNAMESIZE", "FOREGROUNDCOLOR"
  std::string value;  // e.g. "10.Helv", "0x000000"
};

struct DialogItem {
  std::string windowClass;  // "STATIC", "BUTTON", "ENTRYFIELD", "LISTBOX", a custom class ...
  std::string text;
  USHORT id = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;   // dialog units, origin bottom left
  std::vector<std::string> styleNames;  // e.g. "WS_VISIBLE", "BS_DEFAULT", "ES_MARGIN"
  ULONG styleBits = 0;                  // numeric style written in the script
  std::vector<PresParam> presParams;
  std::vector<DialogItem> children;  // e.g. the controls of a group or a frame's client
};

struct DialogTemplate {
  USHORT id = 0;
  DialogItem frame;  // the dialog window itself: its class, title, size, style and controls
};

struct MenuItem {
  std::string text;  // "~File", "" for a separator
  USHORT id = 0;
  std::vector<std::string> styleNames;  // e.g. "MIS_SEPARATOR", "MIS_SUBMENU"
  std::vector<std::string> attrNames;   // e.g. "MIA_CHECKED", "MIA_DISABLED"
  std::vector<MenuItem> submenu;
};

struct MenuTemplate {
  USHORT id = 0;
  std::vector<MenuItem> items;
};

struct AccelEntry {
  std::string key;  // e.g. "VK_INSERT", "a"
  USHORT command = 0;
  std::vector<std::string> flagNames;  // e.g. "AF_VIRTUALKEY", "AF_CONTROL"
};

struct HelpTableEntry {
  USHORT windowId = 0;  // the dialog or frame the subtable belongs to
  USHORT subtableId = 0;
  USHORT extHelpPanel = 0;
};

struct HelpSubtableEntry {
  USHORT controlId = 0;
  USHORT helpPanel = 0;
};

// The parsed resources of a module; std::nullopt when the handle names no
// loaded module, the module has no such resource, or its bytes are damaged.
// Each string of a string table is a resource of its own (RT_STRING, its id).
std::optional<DialogTemplate> loadDialog(HMODULE hmod, ULONG id);
std::optional<MenuTemplate> loadMenu(HMODULE hmod, ULONG id);
std::optional<std::vector<AccelEntry>> loadAccelTable(HMODULE hmod, ULONG id);
std::optional<std::string> loadString(HMODULE hmod, ULONG id);
std::optional<std::vector<HelpTableEntry>> loadHelpTable(HMODULE hmod, ULONG id);
std::optional<std::vector<HelpSubtableEntry>> loadHelpSubtable(HMODULE hmod, ULONG id);
// RCDATA and the bytes of bitmap, icon and pointer images.
std::optional<std::span<const std::byte>> loadData(HMODULE hmod, ULONG type, ULONG id);

}  // namespace pm::res
