# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# extra.cmake - image_pages, the small converter the PNG and GIF tests and bench/compare-png run.
add_executable(image_pages ${CMAKE_CURRENT_SOURCE_DIR}/image/image_pages.cpp)
target_link_libraries(image_pages PRIVATE folium)
target_compile_options(image_pages PRIVATE ${folium_cxx_warnings})
# The reader tests run it, and make their own small files with zlib.
file(GLOB image_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/image/*_test.cpp)
foreach(test ${image_tests})
    get_filename_component(stem ${test} NAME_WE)
    add_dependencies(image_${stem} image_pages)
    target_compile_definitions(image_${stem} PRIVATE IMAGE_PAGES_PATH="$<TARGET_FILE:image_pages>")
    target_link_libraries(image_${stem} PRIVATE ZLIB::ZLIB)
endforeach()
# The TIFF tests read strip offsets with libtiff; the HEIF tests make a
# turned HEIC file with libheif's encoder, in a program of its own.
target_link_libraries(image_tiff_test PRIVATE PkgConfig::folium_tiff)
add_executable(turned_heic ${CMAKE_CURRENT_SOURCE_DIR}/image/turned_heic.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/pnm.cpp ${PROJECT_SOURCE_DIR}/tests/support/files.cpp)
target_include_directories(turned_heic PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(turned_heic PRIVATE PkgConfig::folium_heif)
target_compile_options(turned_heic PRIVATE ${folium_cxx_warnings})
add_dependencies(image_heif_test turned_heic)
target_compile_definitions(image_heif_test PRIVATE TURNED_HEIC_PATH="$<TARGET_FILE:turned_heic>")
