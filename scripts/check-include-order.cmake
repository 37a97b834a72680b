# Checks that every folder includes only itself and the folders below it. The layer order is
# written here and nowhere else:
#   data < platform < formats < camera < render < ui < app < tools
# Usage: cmake -DSOURCE_DIR=<repository root> -P scripts/check-include-order.cmake
# Prints every include against the order and fails when there is one.
set(layers data platform formats camera render ui app tools)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check-include-order: pass -DSOURCE_DIR=<repository root>")
endif()

set(violations "")
foreach(folder IN LISTS layers)
  list(FIND layers ${folder} folderRank)
  file(GLOB sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z_]+/")
    foreach(include IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([A-Za-z_]+)/.*$" "\\1" included "${include}")
      list(FIND layers ${included} includedRank)
      if(includedRank GREATER folderRank)
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
        string(STRIP "${include}" include)
        list(APPEND violations "${shown}: ${include} (${folder}/ is below ${included}/)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " shown)
  message(FATAL_ERROR "Includes against the layer order ${layers}:\n  ${shown}")
endif()
message(STATUS "Every folder includes only the folders below it: ${layers}")
