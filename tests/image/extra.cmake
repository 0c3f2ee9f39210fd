# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# extra.cmake - image_pages, the small converter the PNG and GIF tests and bench/compare-png run.
add_executable(image_pages ${CMAKE_CURRENT_SOURCE_DIR}/image/image_pages.cpp)
target_link_libraries(image_pages PRIVATE folium)
target_compile_options(image_pages PRIVATE ${folium_cxx_warnings})
foreach(dir image)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp)
    foreach(test ${tests})
        get_filename_component(stem ${test} NAME_WE)
        add_dependencies(${dir}_${stem} image_pages)
        target_compile_definitions(${dir}_${stem} PRIVATE IMAGE_PAGES_PATH="$<TARGET_FILE:image_pages>")
    endforeach()
endforeach()
# The reader tests make their own small PNG files with zlib.
target_link_libraries(image_png_test PRIVATE ZLIB::ZLIB)
target_link_libraries(image_gif_test PRIVATE ZLIB::ZLIB)
