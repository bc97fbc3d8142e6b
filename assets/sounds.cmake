# The game's sounds, synthesized by tools/soundgen.
if(NOT TARGET velmora_soundgen)
  add_subdirectory("${PROJECT_SOURCE_DIR}/tools/soundgen" "${CMAKE_BINARY_DIR}/tools/soundgen")
endif()

set(_sound_outputs "")
foreach(_sound chime applause boing2 return1 button pop splashblink)
  list(APPEND _sound_outputs "${VELMORA_ASSET_DIR}/${_sound}.wav")
endforeach()

add_custom_command(
  OUTPUT ${_sound_outputs}
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${VELMORA_ASSET_DIR}"
  COMMAND velmora_soundgen "${VELMORA_ASSET_DIR}"
  DEPENDS velmora_soundgen
  COMMENT "Synthesizing the sounds"
  VERBATIM)
list(APPEND VELMORA_ASSET_OUTPUTS ${_sound_outputs})
