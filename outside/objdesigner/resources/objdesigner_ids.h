// Resource ids of the object-designer window.
#pragma once

// Window and control ids keep to 7000-7018, clear of the command ids from 7100, because push
// buttons and menu items both report through WM_COMMAND.
#define DLG_OBJDESIGNER     7000
#define IDT_DSN_DESCRIPTION 7001
#define IDE_DSN_DESCRIPTION 7002
#define IDT_DSN_TEXT        7003
#define IDM_DSN_TEXT        7004
#define IDT_DSN_STRUCTURE   7010
#define IDE_DSN_STRUCTURE   7011
#define IDT_DSN_MEMBER      7012
#define IDE_DSN_MEMBER      7013
#define IDC_DSN_NUMERIC     7014
#define IDB_DSN_ADD         7015
#define IDL_DSN_MEMBERS     7016
#define IDB_DSN_REMOVE      7017
#define IDT_DSN_MEMBERS     7018

// The menu may share number 1 with the schema, since resources are told apart by type and id
// together. RCDATA 1 is taken: moduleResources appends the schema under it.
#define MENU_OBJDESIGNER 1
#define IDM_DSN_OBJECT   7100
#define IDM_DSN_SAVE     7101
#define IDM_DSN_SAVEAS   7102
#define IDM_DSN_CLOSE    7103
#define IDM_DSN_LINKAGE  7150
#define IDM_DSN_INTERNAL 7151
#define IDM_DSN_EXTERNAL 7152

// Strings are numbered apart from menus.
#define IDS_DSN_TITLE           1
#define IDS_DSN_UNTITLED        2
#define IDS_DSN_INTERNAL_OBJECT 3
#define IDS_DSN_PICKER_TITLE    4
#define IDS_DSN_INTERNAL_LABEL  5
#define IDS_DSN_ERROR_TITLE     6
#define IDS_DSN_NO_NAMES        7
#define IDS_DSN_BAD_NAME        8
#define IDS_DSN_DUPLICATE       9
#define IDS_DSN_NO_SELECTION    10
#define IDS_DSN_CANNOT_READ     11
#define IDS_DSN_CANNOT_SAVE     12
