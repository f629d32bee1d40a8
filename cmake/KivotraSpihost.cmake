# kivotra_beside_spihost(TARGET): the plug-in helper copied beside TARGET's
# program (built in the calling folder), which looks for it in its own
# folder. The copy follows every new build of the helper; one per folder.
function(kivotra_beside_spihost target)
  file(RELATIVE_PATH folder ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  string(MAKE_C_IDENTIFIER "spihost_beside_${folder}" copier)
  if(NOT TARGET ${copier})
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/kivotra-spihost.exe)
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:kivotra-spihost> ${copy}
      DEPENDS kivotra-spihost)
    add_custom_target(${copier} DEPENDS ${copy})
  endif()
  add_dependencies(${target} ${copier})
endfunction()
