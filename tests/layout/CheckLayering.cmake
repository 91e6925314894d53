# cmake -DSRC=<src folder> -P CheckLayering.cmake
# Fails with message when a file of files includes a header below the folder
# `reach` (a quoted include path starting so) that `allowed` (a pattern over
# the quoted path) does not match.
function(fail_on_includes_outside message reach allowed)
  set(faults "")
  foreach(file IN LISTS ARGN)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"${reach}")
    foreach(line IN LISTS includes)
      if(NOT line MATCHES "${allowed}")
        file(RELATIVE_PATH name ${SRC} ${file})
        string(APPEND faults "  ${name}: ${line}\n")
      endif()
    endforeach()
  endforeach()
  if(faults)
    message(FATAL_ERROR "${message}:\n${faults}")
  endif()
endfunction()

# 1. The lower layers stay below the server: the company library and the platform
# layer include nothing of src/app but the compression module's header, whose
# target needs nothing of theirs.
file(GLOB_RECURSE lower ${SRC}/qvlib/*.h ${SRC}/qvlib/*.cpp ${SRC}/qvlib/*.c
                         ${SRC}/platform/*.h ${SRC}/platform/*.cpp ${SRC}/platform/*.c)
fail_on_includes_outside("Lower layers include the server's headers" "app/" "\"app/korvessa/computl\\.h\"" ${lower})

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

# 3. The server's libraries form no cycle: each folder (or the few files that
# are a library of their own) may include only itself and what lies below it.
# The table lists them from the bottom up, as path prefixes below
# src/app/korvessa2_0 (a folder, or the start of a few files' names); a file
# belongs to the longest prefix its path begins with.
set(server ${SRC}/app/korvessa2_0)
set(layers
  "soap"                                 # korv_soap: the generated serializers and code tables
  "run/RunID"                            # korv_runid: the run id
  "engine/counts"                        # korv_engine_counts: the count records of the statistics
  "core"                                 # korv_core
  "service/errors/SoapError"             # korv_errorlist: the error list of the code table
  "service/errors/ErrorElement"
  "service/errors/ErrorCodeNames"
  "service/errors/ErrorParamText"
  "service/errors/SoapErrorExceptions"
  "stats"                                # korv_stats: live statistics
  "stats/history/QVComparePairDeltas"
  "defs"                                 # korv_defs: definitions
  "stats/history"                        # korv_run_history: run-history records
  "settings"                             # korv_runoptions, korv_sessionparams
  "engine"                               # korv_engine: the engine's value types
  "run/state"                            # korv_runstate: run state of a pair's participants
  "agent"                                # korv_agent
  "compare"                              # korv_compare: the engine
  "run"                                  # korv_run: the run machinery
  "service"                              # korv_service: the web service
  "core/entry"                           # korv_startup: start-up, wires everything
  "main.cpp")
# Rank of each prefix; the units of one library share the rank of its first.
set(rank_of_service/errors/ErrorElement 4)
set(rank_of_service/errors/ErrorCodeNames 4)
set(rank_of_service/errors/ErrorParamText 4)
set(rank_of_service/errors/SoapErrorExceptions 4)
set(rank_of_stats/history/QVComparePairDeltas 9)
set(rank 0)
foreach(prefix IN LISTS layers)
  if(NOT DEFINED rank_of_${prefix})
    set(rank_of_${prefix} ${rank})
  endif()
  math(EXPR rank "${rank} + 1")
endforeach()

# Sets out to the layer prefix of path (relative to the server folder).
function(layer_of path out)
  set(best "")
  set(best_length 0)
  string(LENGTH "${path}" path_length)
  foreach(prefix IN LISTS layers)
    string(LENGTH "${prefix}" length)
    if(length GREATER path_length OR NOT length GREATER best_length)
      continue()
    endif()
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL prefix)
      set(best "${prefix}")
      set(best_length ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# Sets out to "<number>: <line>" for the first line of file holding text.
function(line_of file text out)
  file(READ ${file} content)
  string(FIND "${content}" "${text}" at)
  string(SUBSTRING "${content}" 0 ${at} before)
  string(REGEX MATCHALL "\n" breaks "${before}")
  list(LENGTH breaks count)
  math(EXPR number "${count} + 1")
  set(${out} "${number}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE server_sources RELATIVE ${server} ${server}/*.h ${server}/*.cpp ${server}/*.c)
set(faults "")
foreach(name IN LISTS server_sources)
  layer_of("${name}" from)
  if(from STREQUAL "")
    string(APPEND faults "  ${name}: in no layer of the table\n")
    continue()
  endif()
  file(STRINGS ${server}/${name} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"app/korvessa2_0/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"app/korvessa2_0/([^\"]*)\".*$" "\\1" target "${line}")
    layer_of("${target}" to)
    if(to STREQUAL "" OR rank_of_${to} GREATER rank_of_${from})
      line_of(${server}/${name} "${line}" number)
      string(APPEND faults "  src/app/korvessa2_0/${name}:${number}: ${line}  (${from} may not include ${to})\n")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Server files include a layer above their own:\n${faults}")
endif()

# 4. The stand-in agent uses of the server only the definitions' formats and
# the engine's value types (it links korv_defs and korv_engine).
file(GLOB_RECURSE agent_sources ${SRC}/agent/*.h ${SRC}/agent/*.cpp)
fail_on_includes_outside("The stand-in agent includes more of the server than it links" "app/korvessa2_0/"
                         "\"app/korvessa2_0/(defs|engine)/" ${agent_sources})
