# The pictures, sprite sheets, controls and lettering, drawn by velmora_artgen from the SVG
# sources in art/. One build step per family, so Ninja draws them side by side; each step
# depends on its sources and on the tool, so nothing is redrawn when nothing changed.
set(VELMORA_ART_DIR "${CMAKE_CURRENT_SOURCE_DIR}/art")

if(NOT TARGET velmora_artgen AND EXISTS "${PROJECT_SOURCE_DIR}/tools/artgen/CMakeLists.txt")
  add_subdirectory("${PROJECT_SOURCE_DIR}/tools/artgen" "${CMAKE_BINARY_DIR}/tools/artgen")
endif()

if(TARGET velmora_artgen)
  # The generator leaks nothing of its own, but librsvg and fontconfig keep caches for the
  # life of the process; a sanitizer build must not fail the asset build on them.
  set(artgen ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:velmora_artgen>
      "${VELMORA_ART_DIR}" "${VELMORA_ASSET_DIR}")
  set(art_manifest "${VELMORA_ART_DIR}/images.txt")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${art_manifest}")
  # What a picture is made of: the characters, the decor images, the backdrops and the exhaust.
  file(GLOB picture_sources CONFIGURE_DEPENDS "${VELMORA_ART_DIR}/sheets/*.svg" "${VELMORA_ART_DIR}/decor/*.svg"
       "${VELMORA_ART_DIR}/backdrops/*.svg" "${VELMORA_ART_DIR}/particles/*.svg")

  # name.ext -> name.ext;name@2x.ext;name@4x.ext in the asset folder
  function(art_tiers out name)
    string(REGEX REPLACE "\\.([a-z]+)$" "" stem "${name}")
    string(REGEX MATCH "[a-z]+$" ext "${name}")
    set(${out} "${VELMORA_ASSET_DIR}/${name}" "${VELMORA_ASSET_DIR}/${stem}@2x.${ext}"
               "${VELMORA_ASSET_DIR}/${stem}@4x.${ext}" PARENT_SCOPE)
  endfunction()

  set(art_outputs "")

  # Plain images, one step per group of the manifest.
  file(STRINGS "${art_manifest}" manifest_lines)
  set(groups "")
  foreach(line ${manifest_lines})
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(GET fields 0 group)
    list(GET fields 1 output)
    list(GET fields 2 source)
    art_tiers(files "${output}")
    list(APPEND group_outputs_${group} ${files})
    string(REPLACE "+" ";" layers "${source}")
    foreach(layer ${layers})
      list(APPEND group_sources_${group} "${VELMORA_ART_DIR}/${layer}")
    endforeach()
    list(APPEND groups ${group})
  endforeach()
  list(REMOVE_DUPLICATES groups)
  foreach(group ${groups})
    add_custom_command(OUTPUT ${group_outputs_${group}}
      COMMAND ${artgen} images ${group}
      DEPENDS velmora_artgen "${art_manifest}" ${group_sources_${group}}
      COMMENT "Drawing the ${group} images" VERBATIM)
    list(APPEND art_outputs ${group_outputs_${group}})
  endforeach()

  # The six sprite sheets.
  foreach(character martiansaucer flyingsaucer blueastronaut redastronaut martian alien)
    art_tiers(files "spacesprites/${character}.png")
    add_custom_command(OUTPUT ${files}
      COMMAND ${artgen} sheet ${character}
      DEPENDS velmora_artgen "${art_manifest}" "${VELMORA_ART_DIR}/sheets/${character}.svg"
      COMMENT "Drawing the ${character} sheet" VERBATIM)
    list(APPEND art_outputs ${files})
  endforeach()

  # The twelve pictures with their thumbnails, composed from the decor records.
  foreach(n RANGE 1 12)
    art_tiers(picture "puzzle${n}.jpg")
    art_tiers(thumb "puz${n}.jpg")
    add_custom_command(OUTPUT ${picture} ${thumb}
      COMMAND ${artgen} picture ${n}
      DEPENDS velmora_artgen "${art_manifest}" ${picture_sources}
      COMMENT "Composing puzzle picture ${n}" VERBATIM)
    list(APPEND art_outputs ${picture} ${thumb})
  endforeach()

  art_tiers(set_tile "puz2set.jpg")
  art_tiers(blank_tile "blankpuz.jpg")
  add_custom_command(OUTPUT ${set_tile} ${blank_tile}
    COMMAND ${artgen} tiles
    DEPENDS velmora_artgen "${art_manifest}" ${picture_sources} "${VELMORA_ART_DIR}/board/back.svg"
    COMMENT "Drawing the settings tiles" VERBATIM)
  list(APPEND art_outputs ${set_tile} ${blank_tile})

  # Lettering in the game's fonts.
  set(text_outputs "")
  foreach(code en es fr it ru ja ko zh-Hant zh-Hans de sv nb fi da pt ar nl)
    art_tiers(files "ad1-${code}.png")
    list(APPEND text_outputs ${files})
  endforeach()
  foreach(name parents-button-en.png ratebutton.png spacesprites/titletext.png)
    art_tiers(files "${name}")
    list(APPEND text_outputs ${files})
  endforeach()
  add_custom_command(OUTPUT ${text_outputs}
    COMMAND ${artgen} text
    DEPENDS velmora_artgen
    COMMENT "Drawing the lettering" VERBATIM)
  list(APPEND art_outputs ${text_outputs})

  # A review page of everything above; the game never loads it.
  set(contact "${VELMORA_ASSET_DIR}/contact-sheet.png")
  set(contact_extra "")
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/pieces.cmake")
    set(contact_extra "${VELMORA_ASSET_DIR}/12outline.png")  # drawn on the board mock-up
  endif()
  add_custom_command(OUTPUT "${contact}"
    COMMAND ${artgen} contact "${contact}"
    DEPENDS velmora_artgen ${art_outputs} ${contact_extra}
    COMMENT "Writing the contact sheet" VERBATIM)

  list(APPEND VELMORA_ASSET_OUTPUTS ${art_outputs} "${contact}")
endif()
