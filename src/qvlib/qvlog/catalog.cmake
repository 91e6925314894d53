# The message catalog: the ICU resource bundle of the package "qvMessage",
# compiled from resources/catalog/root.txt with genrb and packed into one
# common data file with pkgdata.
#
# The catalog loader looks for "<application>.dat" ("korvessa.dat") next to the
# program, then in the working directory. The build therefore puts a copy named
# korvessa.dat next to every executable of the tree.

find_program(KORV_GENRB genrb REQUIRED)
find_program(KORV_PKGDATA pkgdata REQUIRED)

# korv_build_catalog(SOURCE <root.txt> OUTPUT <file.dat>)
# Compiles one catalog source into a common data file whose bundle belongs to
# the package "qvMessage", whatever the file is called.
function(korv_build_catalog)
  cmake_parse_arguments(C "" "SOURCE;OUTPUT" "" ${ARGN})
  get_filename_component(out_dir ${C_OUTPUT} DIRECTORY)
  get_filename_component(out_name ${C_OUTPUT} NAME)
  string(MD5 work_hash ${C_OUTPUT})
  set(work ${CMAKE_BINARY_DIR}/catalog-work/${work_hash})
  add_custom_command(
    OUTPUT ${C_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${work}/res ${work}/pkg ${out_dir}
    COMMAND ${KORV_GENRB} -q -e UTF-8 -d ${work}/res ${C_SOURCE}
    COMMAND ${CMAKE_COMMAND} -E echo root.res > ${work}/list.txt
    COMMAND ${KORV_PKGDATA} -q -m common -p qvMessage -d ${work}/pkg -s ${work}/res ${work}/list.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${work}/pkg/qvMessage.dat ${C_OUTPUT}
    DEPENDS ${C_SOURCE}
    COMMENT "Compiling message catalog ${out_name}"
    VERBATIM)
endfunction()

set(KORV_CATALOG_DAT ${CMAKE_BINARY_DIR}/catalog/qvMessage.dat CACHE INTERNAL "compiled message catalog")
korv_build_catalog(SOURCE ${PROJECT_SOURCE_DIR}/resources/catalog/root.txt OUTPUT ${KORV_CATALOG_DAT})
add_custom_target(qvmessage_catalog ALL DEPENDS ${KORV_CATALOG_DAT})

# At the end of the top-level directory every executable is known: copy the
# catalog next to each of them as korvessa.dat.
function(_korv_collect_executables dir out)
  set(result)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND result ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _korv_collect_executables(${sub} sub_result)
    list(APPEND result ${sub_result})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(_korv_place_catalog)
  _korv_collect_executables(${CMAKE_SOURCE_DIR} exes)
  set(commands)
  foreach(t IN LISTS exes)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KORV_CATALOG_DAT}
         $<TARGET_FILE_DIR:${t}>/korvessa.dat)
  endforeach()
  add_custom_target(qvmessage_catalog_placed ALL ${commands} DEPENDS ${KORV_CATALOG_DAT} VERBATIM)
  add_dependencies(qvmessage_catalog_placed qvmessage_catalog)
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _korv_place_catalog)

# Back traces name the functions of the program itself.
target_link_options(qvlib INTERFACE -rdynamic)

# Build constants of the build context: machine, platform and moment of the
# build (kept in the cache so that a new configure does not rebuild).
cmake_host_system_information(RESULT _korv_build_host QUERY HOSTNAME)
if(NOT DEFINED KORV_BUILD_TIME)
  string(TIMESTAMP _korv_now "%s" UTC)
  set(KORV_BUILD_TIME ${_korv_now} CACHE INTERNAL "moment of the build")
endif()
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/msgContext.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "KORV_BUILD_HOST=\"${_korv_build_host}\""
  "KORV_BUILD_OS=\"${CMAKE_SYSTEM_NAME}\""
  "KORV_BUILD_ARCH=\"${CMAKE_SYSTEM_PROCESSOR}\""
  "KORV_BUILD_TIME=${KORV_BUILD_TIME}")
