# Shared build settings for every target of the project.

add_library(zt_warnings INTERFACE)
target_compile_options(zt_warnings INTERFACE
  -Wall -Wextra -Werror -Wno-address-of-packed-member)
# g++ 12 reports false overlaps in inlined std::string copies at -O3
# (-Wrestrict); the warning is not reliable there, so it stays off for it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(zt_warnings INTERFACE -Wno-restrict)
endif()

# A library's references to its own functions bind inside it: a designer's
# export table must name its own ztBuildChildTree even when another library
# loaded into the process defines the same name.
target_link_options(zt_warnings INTERFACE
  $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>:-Wl,-Bsymbolic-functions>)

add_library(zt_sanitize INTERFACE)
if(ZT_SANITIZE)
  target_compile_options(zt_sanitize INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(zt_sanitize INTERFACE -fsanitize=address,undefined)
endif()

# zt_target_defaults(target): warnings as errors and, in the test build, the sanitizers.
function(zt_target_defaults target)
  target_link_libraries(${target} PRIVATE zt_warnings zt_sanitize)
endfunction()

# zt_add_subdirs(): add every immediate sub-folder that has a CMakeLists.txt, so
# that a new component folder joins the build without editing its parent.
function(zt_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Tests keep their temporary folders in the build tree: the next run's sweep of
# leftovers then never meets another build's (or the user's) live folders.
set(ZT_TEST_TMPDIR ${CMAKE_BINARY_DIR}/tmp)
file(MAKE_DIRECTORY ${ZT_TEST_TMPDIR})

# zt_add_gtest(name SOURCES ... LIBS ...): a GoogleTest program registered with CTest.
function(zt_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  zt_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ENVIRONMENT "TMPDIR=${ZT_TEST_TMPDIR}")
endfunction()
