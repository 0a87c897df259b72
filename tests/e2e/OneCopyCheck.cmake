# Fails when a program or the web windows' module carries its own copy of
# code from the shared libraries: a second copy would mean a second log,
# worker registry or cache. Also fails when a client exports its own
# functions (nothing may borrow from a client).
#
#   cmake -DNM=nm -DLIBS="a.so;b.so" -DBINARIES="zefo;libzefo-web.so" -DCLIENTS="zefo" -P OneCopyCheck.cmake
#
# Only strong definitions count: inline functions and templates (weak) may
# be emitted wherever they are used, and the loader binds them to one.

# Names of the strong definitions in `file`, from its dynamic symbol table
# (DYNAMIC) or from its full one.
function(strong_definitions file table out)
  if(table STREQUAL "DYNAMIC")
    set(args -D)
  endif()
  execute_process(COMMAND ${NM} ${args} --defined-only ${file} RESULT_VARIABLE rc OUTPUT_VARIABLE text
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${file}: ${err}")
  endif()
  # "address type name"; upper-case B, D, G, R, S and T are strong globals.
  string(REGEX MATCHALL "[0-9a-f]+ [BDGRST] [^\n]+" lines "${text}")
  set(names)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-f]+ [BDGRST] " "" name "${line}")
    # Our C++ code and the resources compiled into a library.
    if(name MATCHES "^_Z" OR name MATCHES "^qInitResources_" OR name MATCHES "^qCleanupResources_")
      list(APPEND names "${name}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

set(shared)
foreach(lib IN LISTS LIBS)
  strong_definitions(${lib} DYNAMIC names)
  if(NOT names)
    message(FATAL_ERROR "${lib} defines nothing: not the library expected")
  endif()
  list(APPEND shared ${names})
endforeach()

set(failures)
foreach(binary IN LISTS BINARIES)
  strong_definitions(${binary} FULL names)
  if(NOT names)
    message(FATAL_ERROR "${binary} has no symbol table to check (stripped?)")
  endif()
  set(copies ${names})
  set(own ${names})
  list(REMOVE_ITEM own ${shared})
  list(REMOVE_ITEM copies ${own})
  if(copies)
    list(LENGTH copies count)
    list(SUBLIST copies 0 10 some)
    list(JOIN some "\n    " some)
    string(APPEND failures "${binary} carries ${count} definitions of the shared libraries, e.g.\n    ${some}\n")
  endif()
endforeach()

foreach(client IN LISTS CLIENTS)
  strong_definitions(${client} DYNAMIC exported)
  if(exported)
    list(LENGTH exported count)
    list(SUBLIST exported 0 10 some)
    list(JOIN some "\n    " some)
    string(APPEND failures "${client} exports ${count} of its functions, e.g.\n    ${some}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH shared count)
message(STATUS "One copy: ${count} definitions of the shared libraries, none in ${BINARIES}")
