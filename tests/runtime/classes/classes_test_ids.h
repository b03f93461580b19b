/*
 * Resource ids by which the class tests look up bitmaps, pointers and strings.
 */
#pragma once

#define CT_BITMAP         10
#define CT_POINTER        11
#define CT_STR_ITEM       12
#define CT_STR_FIELD      13
#define CT_STR_PROGRAM    20
#define CT_STR_TITLE      21
#define CT_STR_PARAMETERS 22
