# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# extra.cmake - the converter's tests call its option parser and snapleaf_main in-process.
file(GLOB converter_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/converter/*_test.cpp)
foreach(test ${converter_tests})
    get_filename_component(stem ${test} NAME_WE)
    target_link_libraries(converter_${stem} PRIVATE snapleaf_obj)
endforeach()
# The pictures test compares renders with the image tests' helpers.
add_dependencies(converter_pictures_test image_pages)
target_compile_definitions(converter_pictures_test PRIVATE
    IMAGE_PAGES_PATH="$<TARGET_FILE:image_pages>")
target_link_libraries(converter_pictures_test PRIVATE ZLIB::ZLIB)
