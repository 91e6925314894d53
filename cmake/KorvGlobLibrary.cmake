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
# (korv_check_links) keeps the list honest.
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
  korv_allow_cycles(${name})
  korv_check_links(${name})
endfunction()

# korv_allow_cycles(lib)
# Subsystems that call each other form cycles of static libraries (the
# definitions, run, agent and comparison libraries); the linker resolves such
# a cycle only when the libraries are repeated often enough on the line.
function(korv_allow_cycles lib)
  set_target_properties(${lib} PROPERTIES LINK_INTERFACE_MULTIPLICITY 4)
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
  # declares: libraries that call each other (a cycle) link, as in the programs.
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
