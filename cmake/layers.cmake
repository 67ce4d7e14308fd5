# The layer map of cmake/layers.txt as the build uses it: the include roots'
# lists of layer folders. The system header rules of the map are the
# check's alone (scripts/check-layers.sh reads the same file).
#
# Sets, for each layer, the list DUPEREAP_<NAME> of the folders it may use
# (the names the subfolders' CMakeLists.txt write), DUPEREAP_DOS_HOST (the
# host's layers), and the function dupereap_layer_folders(OUT LAYER [TESTS])
# that gives the list of any layer, or of its tests.

set(DUPEREAP_LAYER_MAP ${CMAKE_CURRENT_LIST_DIR}/layers.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${DUPEREAP_LAYER_MAP})
# Only the lines the build reads: a header group's expression holds
# brackets, which a CMake list would take for quoting.
file(STRINGS ${DUPEREAP_LAYER_MAP} dupereap_map_lines
     REGEX "^(uses|tests|host|as)[ \t]")
foreach(line IN LISTS dupereap_map_lines)
  if(NOT line MATCHES "^([a-z-]+)[ \t]+([^: \t]+):[ \t]*(.*)$")
    message(FATAL_ERROR "${DUPEREAP_LAYER_MAP}: not a line of the map: ${line}")
  endif()
  separate_arguments(dupereap_map_${CMAKE_MATCH_1}_${CMAKE_MATCH_2}
                     UNIX_COMMAND "${CMAKE_MATCH_3}")
endforeach()
unset(dupereap_map_lines)

# A build has one host: the other host's layers are in no list but their own.
if(WIN32)
  set(DUPEREAP_DOS_HOST ${dupereap_map_host_win32})
  set(dupereap_other_host ${dupereap_map_host_posix})
else()
  set(DUPEREAP_DOS_HOST ${dupereap_map_host_posix})
  set(dupereap_other_host ${dupereap_map_host_win32})
endif()

# The controls: a layer of an `as` line stands in for the layer it names
# when the build chose it (DUPEREAP_CONTROLS win32: ui/win32 for ui/vcl),
# and is in no list otherwise. DUPEREAP_LAYER_AS_<layer> names the include
# folder of a layer that stands in for another (read by dupereap_layers).
set(dupereap_stand_ins)
get_cmake_property(dupereap_map_variables VARIABLES)
foreach(variable IN LISTS dupereap_map_variables)
  if(variable MATCHES "^dupereap_map_as_(.*)$")
    set(stand_in ${CMAKE_MATCH_1})
    set(replaced ${dupereap_map_as_${stand_in}})
    if(DUPEREAP_CONTROLS STREQUAL "win32" AND stand_in STREQUAL "ui/win32")
      list(APPEND dupereap_stand_ins "${replaced}=${stand_in}")
      set(DUPEREAP_LAYER_AS_${stand_in} ${replaced})
    else()
      list(APPEND dupereap_other_host ${stand_in})
    endif()
  endif()
endforeach()
unset(dupereap_map_variables)

# dupereap_layer_folders(OUT LAYER [TESTS]): the layer folders LAYER may
# use, itself included; with TESTS, those its tests may use: besides, the
# test helpers the map names and whatever their headers include.
function(dupereap_layer_folders out layer)
  if(NOT DEFINED dupereap_map_uses_${layer})
    message(FATAL_ERROR "${DUPEREAP_LAYER_MAP}: no layer ${layer}")
  endif()
  set(todo ${dupereap_map_uses_${layer}})
  if(ARGC GREATER 2 AND ARGV2 STREQUAL "TESTS")
    list(APPEND todo ${dupereap_map_tests_${layer}})
  endif()
  set(reached)
  set(expanded ${layer})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT DEFINED dupereap_map_uses_${next})
      message(FATAL_ERROR "${DUPEREAP_LAYER_MAP}: ${layer} uses ${next}, no layer")
    endif()
    list(APPEND reached ${next})
    if(NOT next IN_LIST expanded)
      list(APPEND expanded ${next})
      list(APPEND todo ${dupereap_map_uses_${next}})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES reached)
  if(NOT layer IN_LIST dupereap_other_host)
    list(REMOVE_ITEM reached ${dupereap_other_host})
  endif()
  foreach(pair IN LISTS dupereap_stand_ins)
    string(REPLACE "=" ";" pair ${pair})
    list(GET pair 0 replaced)
    list(GET pair 1 stand_in)
    list(FIND reached ${replaced} at)
    if(at GREATER -1 AND NOT layer STREQUAL replaced)
      list(REMOVE_AT reached ${at})
      list(INSERT reached ${at} ${stand_in})
      list(REMOVE_DUPLICATES reached)
    endif()
  endforeach()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

foreach(name_and_layer
        TEXT=text DOS=dos DOS_POSIX_HOST=dos/posix/host DOS_VIEW=dos/posix/view DOS_POSIX=dos/posix
        DOS_WIN32=dos/win32 DOS_TESTING=dos/testing FOLDERS=folders
        ENGINE=engine ENGINE_TESTING=engine/testing VCL=ui/vcl
        WIN32UI=ui/win32 SESSION=app/session CLI=app/cli
        WINDOW=app/window)
  string(REPLACE "=" ";" name_and_layer ${name_and_layer})
  list(GET name_and_layer 0 name)
  list(GET name_and_layer 1 layer)
  dupereap_layer_folders(DUPEREAP_${name} ${layer})
endforeach()
