// Ids shared by the controls tests and their resource script.
#pragma once

#define CT_DLG_FORM       100
#define CT_ID_NAME        10
// The value matters to FormProc: with dismissOnOk set, a command with this id ends the dialog.
#define CT_ID_OK          1
#define CT_ID_CANCEL      2
#define CT_ID_HELP        3
#define CT_ID_AUTOCHECK   20
#define CT_ID_MANUALCHECK 21
// A, B and C form one group in this order, which gives them the indexes 0, 1 and 2;
// CT_ID_RADIO_OTHER belongs to another group.
#define CT_ID_RADIO_A     30
#define CT_ID_RADIO_B     31
#define CT_ID_RADIO_C     32
#define CT_ID_RADIO_OTHER 33
#define CT_ID_LIST        40
#define CT_ID_MULTILIST   41
#define CT_ID_DROPLIST    50
#define CT_ID_DROPDOWN    51
#define CT_ID_MLE         60
#define CT_ID_BOOK        70
#define CT_ID_ICON        80
#define CT_ID_READONLY    90

#define CT_DLG_PAGE    150
#define CT_ID_PAGETEXT 151

#define CT_MENU_BAR   200
#define CT_SUB_FILE   201
#define CT_CMD_OPEN   202
#define CT_CMD_EXIT   203
#define CT_SUB_VIEW   210
#define CT_CMD_ICONS  211
#define CT_SUB_SORT   212
#define CT_CMD_BYNAME 213
#define CT_CMD_BYDATE 214

#define CT_ACCEL    300
// Reaches the form through the accelerator table, from Ctrl+Insert.
#define CT_CMD_COPY 5101
#define CT_CMD_CUT  5102
