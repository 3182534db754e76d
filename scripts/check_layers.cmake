# The layers of src/, read from their one table (src/layers.cmake) and kept.
#
# Included by the build, this file only defines zorwick_layer, which reads the
# table: after include(src/layers.cmake) the caller has
#   ZORWICK_LAYERS          the folders, bottom first
#   ZORWICK_USES_<folder>   the folders it may use
#   ZORWICK_PROGRAM_<folder>, ZORWICK_LIBS_<folder>  what it builds and links
#
# Run as `cmake -P scripts/check_layers.cmake` (the test command does, and so
# does every build), it fails when a file of one folder of src/ includes a
# header of a folder the table does not let it use, or when the table and the
# folders of src/ disagree.

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.20)
endif()

function(zorwick_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PROGRAM" "USES;LIBS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "layer ${name}: unknown words ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(name IN_LIST ZORWICK_LAYERS)
    message(FATAL_ERROR "layer ${name} is declared twice")
  endif()
  # Naming only folders declared above keeps the table free of loops.
  foreach(used IN LISTS arg_USES)
    if(NOT used IN_LIST ZORWICK_LAYERS)
      message(FATAL_ERROR "layer ${name} uses ${used}, which is not declared above it")
    endif()
  endforeach()
  set(ZORWICK_LAYERS ${ZORWICK_LAYERS} ${name} PARENT_SCOPE)
  set(ZORWICK_USES_${name} ${arg_USES} PARENT_SCOPE)
  set(ZORWICK_PROGRAM_${name} ${arg_PROGRAM} PARENT_SCOPE)
  set(ZORWICK_LIBS_${name} ${arg_LIBS} PARENT_SCOPE)
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  return()
endif()

get_filename_component(src "${CMAKE_CURRENT_LIST_DIR}/../src" ABSOLUTE)
include("${src}/layers.cmake")

set(problems 0)
macro(report text)
  message(NOTICE "${text}")
  math(EXPR problems "${problems} + 1")
endmacro()

file(GLOB entries LIST_DIRECTORIES true RELATIVE "${src}" "${src}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${src}/${entry}" AND NOT entry IN_LIST ZORWICK_LAYERS)
    report("src/${entry}/ is in no layer: declare it in src/layers.cmake")
  endif()
endforeach()
foreach(layer IN LISTS ZORWICK_LAYERS)
  if(NOT IS_DIRECTORY "${src}/${layer}")
    report("src/layers.cmake declares ${layer}, but there is no folder src/${layer}/")
  endif()
endforeach()

set(include_line "^[ \t]*#[ \t]*include[ \t]*\"([a-z_0-9]+)/([^\"]*)\"")
file(GLOB_RECURSE files RELATIVE "${src}" "${src}/*.h" "${src}/*.cpp")
list(SORT files)
foreach(file IN LISTS files)
  string(REGEX MATCH "^[^/]+" from "${file}")
  if(from STREQUAL file OR NOT from IN_LIST ZORWICK_LAYERS)
    continue()
  endif()
  file(STRINGS "${src}/${file}" lines REGEX "${include_line}")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "${include_line}" _ "${line}")
    set(to "${CMAKE_MATCH_1}")
    # Folders that are no layer of ours are other libraries' headers.
    if(to STREQUAL from OR to IN_LIST ZORWICK_USES_${from} OR NOT to IN_LIST ZORWICK_LAYERS)
      continue()
    endif()
    set(may "${ZORWICK_USES_${from}}")
    list(JOIN may ", " may)
    if(may STREQUAL "")
      set(may "no other folder")
    endif()
    report("src/${file}: ${from} may not include ${to} (\"${to}/${CMAKE_MATCH_2}\"); ${from} uses ${may}")
  endforeach()
endforeach()

if(problems GREATER 0)
  message(FATAL_ERROR "the folders of src/ break their layers (src/layers.cmake): ${problems} problem(s)")
endif()
list(LENGTH files count)
message(STATUS "the ${count} files of src/ include only the folders their layer uses")
