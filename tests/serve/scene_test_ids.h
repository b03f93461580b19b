/*
 * Numbers the scene test's dialog and its controls, so that test code and dialog resources can
 * share the ids.
 */
#pragma once
#define SC_DLG_FORM   100
#define SC_ID_NAME    101
#define SC_ID_CHECK   102
#define SC_ID_RADIO_A 103
#define SC_ID_RADIO_B 104
#define SC_ID_LIST    105
#define SC_ID_DROP    106
#define SC_ID_MLE     107
#define SC_ID_BOOK    108
#define SC_ID_OK      109
#define SC_ID_LABEL   110
#define SC_ID_CNR     111
#define SC_ID_SPIN    112
#define SC_ID_SLIDER  113
#define SC_ID_VALUES  114
