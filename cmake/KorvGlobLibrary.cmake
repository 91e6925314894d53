# korv_glob_library(name [ROOT folder] [EXCLUDE path ...] [LIBS ...])
# A static library of every .c/.cpp below the current source directory (or
# below ROOT, a folder relative to it), so that several modules can add files
# to one subsystem library without editing this list. EXCLUDE names files or
# folders, relative to that root, that belong to another target. Any *.cmake
# file one level down is included by korv_include_module_rules: a module puts
# its own extra rules (generated files, extra link libraries) there.
#
# LIBS is what the library's code really uses: its own subsystem's headers
# need nothing, every other folder it includes is listed. A link check
# (korv_check_links) keeps the list honest. The libraries form no cycle: a
# library lists only libraries below it (tests/layout/CheckLayering.cmake
# checks the include lines that would make one).
function(korv_glob_library name)
  cmake_parse_arguments(L "" "ROOT" "EXCLUDE;LIBS" ${ARGN})
  set(root ${CMAKE_CURRENT_SOURCE_DIR})
  if(L_ROOT)
    set(root ${CMAKE_CURRENT_SOURCE_DIR}/${L_ROOT})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${root}/*.cpp ${root}/*.c)
  foreach(excluded IN LISTS L_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${root}/${excluded}(/|$)")
  endforeach()
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// ${name} has no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  korv_check_links(${name})
endfunction()

# korv_check_links(lib)
# Links a small program that holds every object of lib and, besides, only
# what lib declares. A symbol that lib takes from a library it does not
# declare fails the build here, instead of passing because some program
# happens to link that library too.
function(korv_check_links lib)
  set(main ${CMAKE_BINARY_DIR}/korv_link_check_main.cpp)
  if(NOT EXISTS ${main})
    file(WRITE ${main} "// Entry point of the link checks; never run.\nint main() { return 0; }\n")
  endif()
  add_executable(korv_linkcheck_${lib} ${main})
  # The archive itself goes in whole by path, and once more by name for what it
  # declares, which brings the libraries below it in order.
  target_link_libraries(korv_linkcheck_${lib} PRIVATE
    "-Wl,--whole-archive" "$<TARGET_FILE:${lib}>" "-Wl,--no-whole-archive" ${lib})
  add_dependencies(korv_linkcheck_${lib} ${lib})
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

# korv_check_no_link_cycles(folder)
# Fails the configuration when a library below folder reaches itself through
# the libraries it links: static libraries in a cycle link only when repeated
# on the line, and the layering (src/app/korvessa2_0/README.md) has none.
function(korv_check_no_link_cycles folder)
  set(pending ${folder})
  set(libraries "")
  while(pending)
    list(POP_FRONT pending dir)
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${children})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "INTERFACE_LIBRARY")
        list(APPEND libraries ${target})
      endif()
    endforeach()
  endwhile()
  foreach(start IN LISTS libraries)
    set(seen "")
    set(queue ${start})
    while(queue)
      list(POP_FRONT queue current)
      get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
      foreach(link IN LISTS links)
        if(NOT link IN_LIST libraries OR link IN_LIST seen)
          continue()
        endif()
        if(link STREQUAL start)
          message(FATAL_ERROR "Library ${start} links itself back through ${current}")
        endif()
        list(APPEND seen ${link})
        list(APPEND queue ${link})
      endforeach()
    endwhile()
  endforeach()
endfunction()
