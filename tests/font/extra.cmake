# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# The text demo end to end: its font folder made from the Debian packages,
# the PDF it writes checked by real readers.
add_test(NAME font_text_demo
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/font/text_demo_check.sh $<TARGET_FILE:text_demo>
                 ${PROJECT_SOURCE_DIR}/examples/make-font-folder.sh
                 ${CMAKE_CURRENT_BINARY_DIR}/text_demo_check)
set_tests_properties(font_text_demo PROPERTIES TIMEOUT 120)
