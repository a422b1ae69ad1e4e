# Installs the build into a scratch prefix and checks the installed layout.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
foreach(f bin/kavor share/man/man1/kavor.1.gz share/doc/kavor/README.md share/doc/kavor/examples/channel.dat
       share/doc/kavor/doc/channel-vectors.svg share/doc/kavor/doc/cylinders-contours.svg
       share/doc/kavor/doc/first-contours.png)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/kavor RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "installed program without arguments exited with ${rc}")
endif()
file(REMOVE_RECURSE ${PREFIX})
