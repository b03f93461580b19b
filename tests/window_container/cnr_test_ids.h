// Ids shared by the container, drag and value-set tests and their resource script.
#pragma once

#define XT_DLG_FORM       100
#define XT_ID_CNR         10
#define XT_ID_CNR2        11
#define XT_ID_VALUESET    20
#define XT_ID_SPIN        30
#define XT_ID_SPIN_ARRAY  31
#define XT_ID_SPIN_MASTER 32
#define XT_ID_SLIDER      40
#define XT_ID_TARGET      50
#define XT_ID_OK          1
