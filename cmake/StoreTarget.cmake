# The store target and every outbound address are build settings; the game reads them from
# the generated header "buildconfig.h" and nothing at run time can change them.
set(VELMORA_STORE_TARGET "google" CACHE STRING "Store target: google, apple, amazon, samsung, nook, windows or none")
set_property(CACHE VELMORA_STORE_TARGET PROPERTY STRINGS google apple amazon samsung nook windows none)
set(_targets google apple amazon samsung nook windows none)
if(NOT VELMORA_STORE_TARGET IN_LIST _targets)
  message(FATAL_ERROR "VELMORA_STORE_TARGET must be one of: ${_targets}")
endif()

configure_file("${CMAKE_CURRENT_LIST_DIR}/buildconfig.h.in" "${PROJECT_BINARY_DIR}/generated/buildconfig.h" @ONLY)
