# Installs the build into a fresh prefix, then configures, builds and runs the
# example program against what was installed, on a folder of its own, and
# the script consumer, which answers a message box by a script.
# Arguments: BUILD_DIR, EXAMPLE_DIR, CONSUMER_DIR, WORK_DIR, CXX_FLAGS, LINK_FLAGS.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(expected lib/libZTCOMMON.so lib/libZTCNR.so lib/libZTCLASS.so bin/pmgendy
                 include/vorn/interfaces/dbl.h include/ztclass/zvalidator.h include/ztclass/zvalset.h
                 include/ztclass/zlistboxes.h include/uiclass/ilistbox.h
                 include/pm/win.h lib/cmake/vorn/vornConfig.cmake
                 lib/libpmscript.so include/pm/script.h)
  if(NOT EXISTS ${prefix}/${expected})
    message(FATAL_ERROR "not installed: ${expected}")
  endif()
endforeach()

# The public headers of the runtime include nothing but installed headers.
file(GLOB public_headers ${prefix}/include/ztclass/*.h ${prefix}/include/uiclass/*.h)
foreach(header IN LISTS public_headers)
  file(STRINGS ${header} includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    if(NOT EXISTS ${prefix}/include/${included})
      message(FATAL_ERROR "${header} includes ${included}, which is not installed")
    endif()
  endforeach()
endforeach()

run(${CMAKE_COMMAND} -S ${EXAMPLE_DIR} -B ${WORK_DIR}/build
    -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)

set(folder ${WORK_DIR}/folder)
file(MAKE_DIRECTORY ${folder}/OBJECTS ${folder}/WORK)
file(WRITE ${folder}/OBJECTS/MAIN.CNR "")
file(WRITE ${folder}/README.TXT "")
run(${WORK_DIR}/build/ztclass-example --folder ${folder})
message(STATUS "${run_output}")
foreach(line
    "entry field 101: \"4711\", valid number: yes"
    "entry field 107: mask (999) 999-9999, template \"(   )    -    \""
    "value set 102: 3x2, item (2,1) selected, index 65538"
    "value set 102: (4,1) refused: item > IPair(0,0) & item <= IPair(usRowCount, usColumnCount) at ZVALSET line 185"
    "data object: moved to the managers and back, the field shows \"4711\""
    "data object: global and window managers differ: yes"
    "directory W:\\: OBJECTS WORK [C:] [W:]"
    "files: README.TXT"
    "pointer handler: the wait pointer over the panel"
    "program: started itself: code 0"
    "child: started with 2 argument(s): [two words] [plain]"
    "program: the child ended with 0"
    "program: a missing program gives code 2"
    "done")
  string(FIND "${run_output}" "${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the example did not print: ${line}\n${run_output}")
  endif()
endforeach()

# The person-actions of the example's script, played on its panel.
run(${WORK_DIR}/build/ztclass-example --folder ${folder} --script ${EXAMPLE_DIR}/panel.script)
message(STATUS "${run_output}")
foreach(line
    "journal:"
    "alarm 2"
    "after the script: field 101 \"471112\", field 107 \"(555)    -    \", value set item (3,1), directory W:\\, file \"\""
    "done")
  string(FIND "${run_output}" "${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the scripted example did not print: ${line}\n${run_output}")
  endif()
endforeach()
string(REGEX MATCH "program path=\"[^\n]*ztclass-example\" parameters=\"--child [^\n]*\n" started "${run_output}")
if(NOT started)
  message(FATAL_ERROR "the journal does not name the program started\n${run_output}")
endif()

# The installed script player answers a message box for a program of its own.
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer
    -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
run(${WORK_DIR}/consumer/script_consumer)
