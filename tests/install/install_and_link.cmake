# Installs the build into a fresh prefix, then configures, builds and runs the
# consumer program against what was installed.
# Arguments: BUILD_DIR, SOURCE_DIR, WORK_DIR, CXX_FLAGS, LINK_FLAGS.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(expected lib/libZTCOMMON.so lib/libZTCNR.so lib/libZTCLASS.so bin/pmgendy
                 include/vorn/interfaces/dbl.h include/ztclass/zvalidator.h
                 include/pm/win.h lib/cmake/vorn/vornConfig.cmake
                 lib/libpmscript.so include/pm/script.h)
  if(NOT EXISTS ${prefix}/${expected})
    message(FATAL_ERROR "not installed: ${expected}")
  endif()
endforeach()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/consumer -B ${WORK_DIR}/build
    -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/consumer)
run(${WORK_DIR}/build/script_consumer)
