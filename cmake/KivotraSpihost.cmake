# kivotra_beside_spihost(TARGET): the helper copied beside TARGET's program,
# which looks for it in its own folder.
function(kivotra_beside_spihost target)
  add_dependencies(${target} kivotra-spihost)
  add_custom_command(TARGET ${target} POST_BUILD COMMAND ${CMAKE_COMMAND} -E copy_if_different
    $<TARGET_FILE:kivotra-spihost> $<TARGET_FILE_DIR:${target}>)
endfunction()
