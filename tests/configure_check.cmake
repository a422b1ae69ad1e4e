# Configures the source tree in a scratch build directory as on a machine
# without GoogleTest, then as on one without CGAL and on one without
# pkg-config, which finds Cairo, kavor-plot's libraries, and on one without
# pybind11, which the Python module needs: each configure
# succeeds, says what it leaves out and why, and generates the programs it
# can build.

# configures with the package pkg disabled; fails unless the output holds
# said, every folder of made is generated and none of left is
function(configure_without pkg said made left)
  file(REMOVE_RECURSE ${SCRATCH})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${SCRATCH} -G ${GENERATOR}
                  -DCMAKE_CXX_COMPILER=${COMPILER} -DCMAKE_DISABLE_FIND_PACKAGE_${pkg}=ON
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configure without ${pkg} failed (${rc}):\n${out}${err}")
  endif()
  string(FIND "${out}" "${said}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "configure without ${pkg} did not say \"${said}\":\n${out}")
  endif()
  foreach(dir ${made})
    if(NOT IS_DIRECTORY ${SCRATCH}/${dir})
      message(FATAL_ERROR "configure without ${pkg} generated no ${dir}")
    endif()
  endforeach()
  foreach(dir ${left})
    if(EXISTS ${SCRATCH}/${dir})
      message(FATAL_ERROR "configure without ${pkg} generated ${dir}")
    endif()
  endforeach()
endfunction()

set(programs CMakeFiles/kavor.dir plot/CMakeFiles/kavor-plot.dir mesh/CMakeFiles/kavor-mesh.dir)
configure_without(GTest "GoogleTest not found (Debian package libgtest-dev): the tests are off, the programs are built"
                  "${programs}" "tests;plot/tests;mesh/tests")
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${SCRATCH} -N RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Total Tests: 0")
  message(FATAL_ERROR "configure without GoogleTest left tests behind:\n${out}")
endif()

configure_without(CGAL "kavor-plot and its tests skipped: CGAL not found (Debian package libcgal-dev)"
                  "CMakeFiles/kavor.dir;mesh/CMakeFiles/kavor-mesh.dir;mesh/tests" "plot/CMakeFiles/kavor-plot.dir")
configure_without(PkgConfig "kavor-plot and its tests skipped: Cairo not found (Debian package libcairo2-dev)"
                  "CMakeFiles/kavor.dir;mesh/CMakeFiles/kavor-mesh.dir;mesh/tests" "plot/CMakeFiles/kavor-plot.dir")
configure_without(pybind11 "the Python module kavor and its tests skipped: it needs pybind11"
                  "CMakeFiles/kavor.dir" "python/CMakeFiles/kavor_python.dir")
file(REMOVE_RECURSE ${SCRATCH})
