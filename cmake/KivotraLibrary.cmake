# kivotra_library(NAME [DEPENDS lib...] [SOURCES file...])
#
# The library kivotra_NAME of the calling folder's sources. Every include
# names its header from src/ ("platform/bitmap.h", "talpavcl/gif/moxgif.h"),
# but a library sees only the headers of its own folder and of the libraries
# it DEPENDS on (kivotra_DEP, transitively): each folder's headers are
# published as one-line forwarders under build/include/NAME/, so an include
# that points up the layers is a missing file and does not compile.
function(kivotra_library name)
  cmake_parse_arguments(arg "" "" "DEPENDS;SOURCES" ${ARGN})
  add_library(kivotra_${name} STATIC ${arg_SOURCES})
  set_property(GLOBAL APPEND PROPERTY KIVOTRA_LIBRARIES kivotra_${name})
  foreach(dep IN LISTS arg_DEPENDS)
    target_link_libraries(kivotra_${name} PUBLIC kivotra_${dep})
  endforeach()

  set(view ${CMAKE_BINARY_DIR}/include/${name})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(dir ${view})
  if(folder)
    set(dir ${view}/${folder})
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(published "")
  foreach(header IN LISTS headers)
    get_filename_component(file ${header} NAME)
    # Written only when it changes, so a new configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${dir}/${file} CONTENT "#include \"${header}\"\n")
    list(APPEND published ${dir}/${file})
  endforeach()
  file(GLOB_RECURSE old ${view}/*)
  foreach(stale IN LISTS old)
    if(NOT stale IN_LIST published)
      file(REMOVE ${stale})
    endif()
  endforeach()
  target_include_directories(kivotra_${name} PUBLIC ${view})
endfunction()
