# Configures the source tree as on a machine without GoogleTest, in a scratch
# build directory: the configure succeeds, says the tests are off, and
# generates the three programs and no test; then as on a machine without
# the companion kavor-plot's library.
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${SCRATCH} -G ${GENERATOR}
                -DCMAKE_CXX_COMPILER=${COMPILER} -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configure without GoogleTest failed (${rc}):\n${out}${err}")
endif()
string(FIND "${out}" "GoogleTest not found (Debian package libgtest-dev): the tests are off, the programs are built" at)
if(at EQUAL -1)
  message(FATAL_ERROR "configure without GoogleTest did not say that the tests are off:\n${out}")
endif()
foreach(dir CMakeFiles/kavor.dir plot/CMakeFiles/kavor-plot.dir mesh/CMakeFiles/kavor-mesh.dir)
  if(NOT IS_DIRECTORY ${SCRATCH}/${dir})
    message(FATAL_ERROR "configure without GoogleTest generated no ${dir}")
  endif()
endforeach()
foreach(dir tests plot/tests mesh/tests)
  if(EXISTS ${SCRATCH}/${dir})
    message(FATAL_ERROR "configure without GoogleTest generated the test folder ${dir}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${SCRATCH} -N RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Total Tests: 0")
  message(FATAL_ERROR "configure without GoogleTest left tests behind:\n${out}")
endif()
file(REMOVE_RECURSE ${SCRATCH})

# and as on a machine without CGAL: the configure succeeds, names the package
# kavor-plot needs, and generates kavor, kavor-mesh and the tests of both
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${SCRATCH} -G ${GENERATOR}
                -DCMAKE_CXX_COMPILER=${COMPILER} -DCMAKE_DISABLE_FIND_PACKAGE_CGAL=ON
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configure without CGAL failed (${rc}):\n${out}${err}")
endif()
string(FIND "${out}" "CGAL not found (Debian package libcgal-dev)" at)
if(at EQUAL -1)
  message(FATAL_ERROR "configure without CGAL did not name the package kavor-plot needs:\n${out}")
endif()
if(NOT IS_DIRECTORY ${SCRATCH}/CMakeFiles/kavor.dir OR NOT IS_DIRECTORY ${SCRATCH}/mesh/CMakeFiles/kavor-mesh.dir
   OR IS_DIRECTORY ${SCRATCH}/plot/CMakeFiles/kavor-plot.dir)
  message(FATAL_ERROR "configure without CGAL: kavor and kavor-mesh are not generated, or kavor-plot is")
endif()
file(REMOVE_RECURSE ${SCRATCH})
