# Piece masks and outline pictures, made by tools/piecegen.
if(NOT TARGET velmora_piecegen)
  add_subdirectory("${PROJECT_SOURCE_DIR}/tools/piecegen" "${CMAKE_BINARY_DIR}/tools/piecegen")
endif()

set(_piece_outputs "")
foreach(_count 9 12 16 20 24)
  foreach(_suffix "" "@2x" "@4x")
    foreach(_piece RANGE 1 ${_count})
      list(APPEND _piece_outputs "${VELMORA_ASSET_DIR}/${_count}p${_piece}${_suffix}.png")
    endforeach()
    list(APPEND _piece_outputs "${VELMORA_ASSET_DIR}/${_count}outline${_suffix}.png")
  endforeach()
endforeach()

add_custom_command(
  OUTPUT ${_piece_outputs}
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${VELMORA_ASSET_DIR}"
  COMMAND velmora_piecegen "${VELMORA_ASSET_DIR}"
  DEPENDS velmora_piecegen
  COMMENT "Drawing the piece masks and outlines"
  VERBATIM)
list(APPEND VELMORA_ASSET_OUTPUTS ${_piece_outputs})
