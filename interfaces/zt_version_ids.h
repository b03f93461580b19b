// The version record's resource id and size, shared by zts_version.h and the
// resource script include zt_version.rc. The version numbers themselves come
// from zt_version_numbers.h, configured from the project version; the
// about-box tests check that the record carries it.
#pragma once

#define ZT_VERSION_RESOURCE    32000
#define ZT_VERSION_RECORD_SIZE 14
