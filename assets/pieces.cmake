# Piece masks and outline pictures, made by tools/piecegen: one step per piece count, so that
# the build draws them side by side.
if(NOT TARGET velmora_piecegen)
  add_subdirectory("${PROJECT_SOURCE_DIR}/tools/piecegen" "${CMAKE_BINARY_DIR}/tools/piecegen")
endif()

foreach(_count 9 12 16 20 24)
  set(_piece_outputs "")
  foreach(_suffix "" "@2x" "@4x")
    foreach(_piece RANGE 1 ${_count})
      list(APPEND _piece_outputs "${VELMORA_ASSET_DIR}/${_count}p${_piece}${_suffix}.png")
    endforeach()
    list(APPEND _piece_outputs "${VELMORA_ASSET_DIR}/${_count}outline${_suffix}.png")
  endforeach()
  add_custom_command(
    OUTPUT ${_piece_outputs}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${VELMORA_ASSET_DIR}"
    COMMAND velmora_piecegen "${VELMORA_ASSET_DIR}" ${_count}
    DEPENDS velmora_piecegen
    COMMENT "Drawing the masks and outline of ${_count} pieces"
    VERBATIM)
  list(APPEND VELMORA_ASSET_OUTPUTS ${_piece_outputs})
endforeach()
