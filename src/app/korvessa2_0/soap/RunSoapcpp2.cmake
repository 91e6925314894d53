# cmake -DSOAPCPP2=... -DOUT=<dir> -DINCLUDES=<a:b:...> -DINPUT=<file> -P RunSoapcpp2.cmake
# Runs soapcpp2 quietly; shows its output only when it fails or warns.
execute_process(
  COMMAND ${SOAPCPP2} -t -z2 -x -L -d${OUT} -I${INCLUDES} ${INPUT}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR out MATCHES "[Ww]arning")
  message("${out}")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "soapcpp2 failed on ${INPUT}")
endif()
