# cmake -DSRC=<src folder> -P CheckLayering.cmake
# 1. The lower layers stay below the server: the company library and the platform
# layer include nothing of src/app but the compression module's header, whose
# target needs nothing of theirs.
file(GLOB_RECURSE lower ${SRC}/qvlib/*.h ${SRC}/qvlib/*.cpp ${SRC}/qvlib/*.c
                         ${SRC}/platform/*.h ${SRC}/platform/*.cpp ${SRC}/platform/*.c)
set(faults "")
foreach(file IN LISTS lower)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"app/")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "\"app/korvessa/computl\\.h\"")
      file(RELATIVE_PATH name ${SRC} ${file})
      string(APPEND faults "  ${name}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Lower layers include the server's headers:\n${faults}")
endif()

# 2. Facts of the operating system are read in src/platform/os only: the host
# description, the program file, back traces and the machine's memory figures.
file(GLOB_RECURSE sources ${SRC}/*.h ${SRC}/*.cpp ${SRC}/*.c)
set(faults "")
foreach(file IN LISTS sources)
  if(file MATCHES "^${SRC}/platform/os/")
    continue()
  endif()
  file(STRINGS ${file} lines REGEX "uname\\(|/proc/self/exe|backtrace\\(|/proc/meminfo")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH name ${SRC} ${file})
    string(APPEND faults "  ${name}: ${line}\n")
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Operating-system facts read outside src/platform/os:\n${faults}")
endif()
