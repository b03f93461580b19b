// Ids shared by the test module's resource script and the tests.
#pragma once

#define TM_DLG_MAIN 100
#define TM_ID_NAME  101
#define TM_ID_GROUP 110
#define TM_ID_CHECK (TM_ID_GROUP + 1)

#define TM_STR_ERROR  97
#define TM_STR_NOHELP 104
#define TM_STR_QUOTED 105

#define TM_MENU_MAIN 200
#define TM_CMD_OPEN  202
#define TM_CMD_EXIT  203

#define TM_ACCEL_MAIN 300
#define TM_HELP_MAIN  1006
#define TM_HELP_SUB   1100

#define TM_DATA_TABLE 4
#define TM_DATA_FILE  1
#define TM_BITMAP     7
