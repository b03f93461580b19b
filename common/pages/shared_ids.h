// String ids of ZTCOMMON that many of its dialogs and pages share: the
// edition's error titles and product names (message captions) and the box
// shown when no help is available. Their texts are in
// resources/strings_common.rc.
#pragma once

#define IDS_ERROR_CAPTION_DYL   97
#define IDS_ERROR_CAPTION_MODYL 98
#define IDS_ERROR_CAPTION_LUM   99
#define IDS_ERROR_CAPTION_COBOL 100
#define IDS_NO_HELP             104
#define IDS_PRODUCT_DYL         183
#define IDS_PRODUCT_LUM         184
#define IDS_PRODUCT_COBOL       185
#define IDS_PRODUCT_MODYL       186
#define IDS_PRODUCT_CPP         233
#define IDS_ERROR_CAPTION_CPP   234
