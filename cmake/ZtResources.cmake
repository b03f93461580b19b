# zt_add_resources(target script.rc... [SEARCH_DIRS dir...] [DEPENDS file-or-target...]
#                  [FUNCTION name])
#
# Compiles the resource scripts of a library (or program) with the project's
# resource compiler at build time and adds the generated source to the target.
# - Files named by #include, RCDATA FILE, BITMAP, ICON and POINTER are looked
#   up beside the script that names them, then in SEARCH_DIRS, then in the
#   current binary folder (where generated files usually land).
# - Every file the compiler reads becomes a dependency through a depfile, so
#   editing a script, a shared ids header or an image rebuilds the resources.
# - DEPENDS names files made by other build steps (for example a generated
#   RCDATA file, given by its full path) or the targets that make them.
# - Without FUNCTION the source publishes the resources for the module
#   registry (libraries loaded by module name); with FUNCTION it defines
#   `std::span<const std::byte> name()` instead, for programs and tests that
#   register an in-process module.
# One call per target: a target has one set of resources.
function(zt_add_resources target)
  cmake_parse_arguments(ARG "" "FUNCTION" "SEARCH_DIRS;DEPENDS" ${ARGN})
  if(NOT ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zt_add_resources(${target}): no script given")
  endif()
  get_property(already TARGET ${target} PROPERTY ZT_RESOURCES_ADDED)
  if(already)
    message(FATAL_ERROR "zt_add_resources(${target}): called twice; give all scripts in one call")
  endif()
  set_property(TARGET ${target} PROPERTY ZT_RESOURCES_ADDED TRUE)

  set(scripts)
  foreach(script IN LISTS ARG_UNPARSED_ARGUMENTS)
    get_filename_component(path "${script}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND scripts "${path}")
  endforeach()

  set(search_args)
  foreach(dir IN LISTS ARG_SEARCH_DIRS)
    get_filename_component(path "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND search_args -I "${path}")
  endforeach()
  list(APPEND search_args -I "${CMAKE_CURRENT_BINARY_DIR}")

  set(function_args)
  if(ARG_FUNCTION)
    set(function_args --function "${ARG_FUNCTION}")
  endif()

  # The project version for scripts that include the version record.
  configure_file("${PROJECT_SOURCE_DIR}/interfaces/zt_version_numbers.h.in" "${CMAKE_CURRENT_BINARY_DIR}/zt_version_numbers.h" @ONLY)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ztrc -o "${output}" --depfile "${output}.d" ${search_args} ${function_args} ${scripts}
    DEPENDS ztrc ${scripts} ${ARG_DEPENDS}
    DEPFILE "${output}.d"
    COMMENT "Compiling the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/platform/include")
endfunction()
