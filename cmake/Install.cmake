# Where `cmake --install` puts the game on Linux: the program in bin/, its generated assets in
# share/velmora/assets (the platform looks there from bin/), a desktop entry and an icon.
include(GNUInstallDirs)

if(NOT TARGET velmora)
  return()
endif()

install(TARGETS velmora RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# The asset folder is also a build folder: leave CMake's own files and the review sheet out.
install(DIRECTORY "${VELMORA_ASSET_DIR}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/velmora/assets"
        PATTERN "CMakeFiles" EXCLUDE
        PATTERN "*.cmake" EXCLUDE
        PATTERN "contact-sheet.png" EXCLUDE)

install(FILES "${PROJECT_SOURCE_DIR}/assets/velmora.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
# The falling star of the celebration, drawn at 128 x 128 for the densest screens.
install(FILES "${VELMORA_ASSET_DIR}/star@4x.png" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps"
        RENAME velmora.png)
