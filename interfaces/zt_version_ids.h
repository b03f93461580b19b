// The project version and the version record's resource id, shared by
// zts_version.h and the resource script include zt_version.rc. The numbers
// follow the project version of the top-level CMakeLists.txt; the about-box
// tests check that they do.
#pragma once

#define ZT_VERSION_MAJOR 0
#define ZT_VERSION_MINOR 1
#define ZT_VERSION_PATCH 0
#define ZT_VERSION_RESOURCE 32000
#define ZT_VERSION_RECORD_SIZE 14
