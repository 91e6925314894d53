# korv_glob_library(name [LIBS ...])
# A static library of every .c/.cpp below the current source directory, so that
# several modules can add files to one subsystem library without editing this
# list. Any *.cmake file one level down is included afterwards: a module puts its
# own extra rules (generated files, extra link libraries) there.
function(korv_glob_library name)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// ${name} has no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  foreach(lib IN LISTS L_LIBS)
    if(lib STREQUAL name)
      continue()
    elseif(lib MATCHES "::" OR lib MATCHES "^-")
      target_link_libraries(${name} PUBLIC ${lib})
    else()
      target_link_libraries(${name} PUBLIC $<TARGET_NAME_IF_EXISTS:${lib}>)
    endif()
  endforeach()
endfunction()

# Includes the module rule files (*.cmake) found one level below the current
# source directory, in name order.
macro(korv_include_module_rules)
  file(GLOB _korv_rules ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cmake ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _korv_rules)
  foreach(_rule IN LISTS _korv_rules)
    include(${_rule})
  endforeach()
endmacro()
