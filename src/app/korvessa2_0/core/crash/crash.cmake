# Stack traces resolve function, file and line from the program's debug
# information with gcc's libbacktrace, which comes with the compiler.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libbacktrace.a
                OUTPUT_VARIABLE KORV_LIBBACKTRACE OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS "${KORV_LIBBACKTRACE}")
  message(FATAL_ERROR "libbacktrace.a not found next to the compiler")
endif()
target_link_libraries(korv_core PUBLIC ${KORV_LIBBACKTRACE})
