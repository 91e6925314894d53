# Every operation of the service that no module implements yet answers with a
# fault saying so. Operations named in implemented-operations.txt are left out
# (their own modules define them).
set(korv_unavailable_ops ${CMAKE_CURRENT_BINARY_DIR}/UnavailableOperations.cpp)
set(korv_implemented_ops ${CMAKE_CURRENT_LIST_DIR}/implemented-operations.txt)
# The soap folder is configured after this one; name its files directly.
set(korv_soap_stub_h ${PROJECT_BINARY_DIR}/src/app/korvessa2_0/soap/generated/soapStub.h)
set(korv_make_stubs ${PROJECT_SOURCE_DIR}/src/app/korvessa2_0/soap/MakeOperationStubs.cmake)
add_custom_command(
  OUTPUT ${korv_unavailable_ops}
  COMMAND ${CMAKE_COMMAND} -DSTUB_H=${korv_soap_stub_h} -DOUT=${korv_unavailable_ops}
          -DINCLUDE=app/korvessa2_0/service/unavailable/OperationNotAvailable.h -DCALL=operationNotAvailable
          -DSKIP=${korv_implemented_ops} -P ${korv_make_stubs}
  DEPENDS ${korv_soap_stub_h} ${korv_make_stubs} ${korv_implemented_ops}
  VERBATIM)
set_source_files_properties(${korv_unavailable_ops} PROPERTIES COMPILE_OPTIONS "-w")
target_sources(korv_service PRIVATE ${korv_unavailable_ops})
add_dependencies(korv_service korv_soap_generate)
