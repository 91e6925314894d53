# cmake -DAMEND=<AmendSerializers.cmake> -DFIXTURE=<file> -DWORK=<folder> -P AmendSerializersGuard.cmake
# Runs the amend step on a copy of a cut-down generated file with one
# pointer-to-array writer the step cannot amend beside one it can: the step
# must stop with its error and leave the file as it was. The working folder
# is removed on every way out, so the test leaves nothing behind.
function(fail text)
  file(REMOVE_RECURSE ${WORK})
  message(FATAL_ERROR "${text}")
endfunction()
file(MAKE_DIRECTORY ${WORK})
set(soapc ${WORK}/soapC.cpp)
configure_file(${FIXTURE} ${soapc} COPYONLY)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOAPC=${soapc} -P ${AMEND}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(result EQUAL 0)
  fail("the amend step went on past a writer it could not amend:\n${output}${errors}")
endif()
if(NOT errors MATCHES "AmendSerializers: 2 pointer-to-array writers, 1 calls to amend")
  fail("the amend step stopped with another error:\n${output}${errors}")
endif()
file(READ ${FIXTURE} before)
file(READ ${soapc} after)
if(NOT before STREQUAL after)
  fail("the amend step changed the file it stopped on")
endif()
file(REMOVE_RECURSE ${WORK})
