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
# rotated HEIC file with libheif's encoder.
target_link_libraries(image_tiff_test PRIVATE PkgConfig::folium_tiff)
target_link_libraries(image_heif_test PRIVATE PkgConfig::folium_heif)
