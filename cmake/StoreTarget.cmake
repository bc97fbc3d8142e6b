# The store target and every outbound address are build settings; the game reads them from
# the generated header "buildconfig.h" and nothing at run time can change them.
set(VELMORA_STORE_TARGET "google" CACHE STRING "Store target: google, apple, amazon, samsung, nook, windows or none")
set_property(CACHE VELMORA_STORE_TARGET PROPERTY STRINGS google apple amazon samsung nook windows none)
set(_targets google apple amazon samsung nook windows none)
if(NOT VELMORA_STORE_TARGET IN_LIST _targets)
  message(FATAL_ERROR "VELMORA_STORE_TARGET must be one of: ${_targets}")
endif()

# Ids and names the store addresses are made of.
set(VELMORA_PACKAGE_ID "com.halvenor.velmora" CACHE STRING "This app's package id (Google, Samsung, Amazon)")
set(VELMORA_PUBLISHER "Halvenor" CACHE STRING "The maker's publisher name on Google Play")
set(VELMORA_COMPANY "Halvenor" CACHE STRING "The maker's company name (Amazon brand, Windows search)")
set(VELMORA_SAMSUNG_SELLER_ID "hlvn0r7k2q" CACHE STRING "The maker's seller id in Samsung's store")
set(VELMORA_WINDOWS_STORE_ID "4f1c9a27-83d2-4b6e-a5f0-2c7e91d4b3a8" CACHE STRING "This app's Windows Phone Store id")
set(VELMORA_AMAZON_SITE "https://www.amazon.com" CACHE STRING "The Amazon store's web site")
set(VELMORA_AMAZON_NODE "2350149011" CACHE STRING "The Amazon store's category number for apps")
set(VELMORA_APPLE_REVIEW_LINK "https://halvenor.com/go/velmora-appstore" CACHE STRING "Short link to this app's App Store page")
set(VELMORA_APPLE_APPS_LINK "https://halvenor.com/go/appstore" CACHE STRING "Short link to the maker's apps in the App Store")
set(VELMORA_SISTER_PACKAGE_ID "com.halvenor.velmoracolors" CACHE STRING "Package id of the sister product on Google Play")
set(VELMORA_NOOK_PRODUCTS "2940147310019;2940147310026;2940147310033;2940147310040;2940147310057;2940147310064"
    CACHE STRING "Nook product numbers of the six more-apps banners, in banner order")
set(VELMORA_ILLUSTRATOR_SITE "https://www.sorelind.com" CACHE STRING "The illustrator's web site")
set(VELMORA_MAKER_SITE "https://www.halvenor.com" CACHE STRING "The maker's web site, for support and suggestions")
set(VELMORA_CREDITS_ADDRESS "www.halvenor.com/velmora/credits" CACHE STRING "Where the full credits are published, as shown")

# Every value goes into a C string literal: refuse what could break out of it.
foreach(_setting VELMORA_PACKAGE_ID VELMORA_PUBLISHER VELMORA_COMPANY VELMORA_SAMSUNG_SELLER_ID
                 VELMORA_WINDOWS_STORE_ID VELMORA_AMAZON_SITE VELMORA_AMAZON_NODE VELMORA_APPLE_REVIEW_LINK
                 VELMORA_APPLE_APPS_LINK VELMORA_SISTER_PACKAGE_ID VELMORA_NOOK_PRODUCTS
                 VELMORA_ILLUSTRATOR_SITE VELMORA_MAKER_SITE VELMORA_CREDITS_ADDRESS)
  if("${${_setting}}" STREQUAL "" OR "${${_setting}}" MATCHES "[\"\\\\\n\r]")
    message(FATAL_ERROR "${_setting} must be set and hold no quote, backslash or line end")
  endif()
endforeach()

list(LENGTH VELMORA_NOOK_PRODUCTS _nook_count)
if(NOT _nook_count EQUAL 6)
  message(FATAL_ERROR "VELMORA_NOOK_PRODUCTS must list six product numbers")
endif()
list(REMOVE_DUPLICATES VELMORA_NOOK_PRODUCTS)
list(LENGTH VELMORA_NOOK_PRODUCTS _nook_distinct)
if(NOT _nook_distinct EQUAL 6)
  message(FATAL_ERROR "VELMORA_NOOK_PRODUCTS must list six different product numbers")
endif()
list(TRANSFORM VELMORA_NOOK_PRODUCTS PREPEND "\"")
list(TRANSFORM VELMORA_NOOK_PRODUCTS APPEND "\"")
list(JOIN VELMORA_NOOK_PRODUCTS ", " VELMORA_NOOK_PRODUCTS_LIST)

configure_file("${CMAKE_CURRENT_LIST_DIR}/buildconfig.h.in" "${PROJECT_BINARY_DIR}/generated/buildconfig.h" @ONLY)
