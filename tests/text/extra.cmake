# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# The tutorial's report in four scripts, checked by real readers.
add_test(NAME text_multilingual_example
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/text/multilingual_check.sh
                 $<TARGET_FILE:multilingual> ${CMAKE_CURRENT_BINARY_DIR}/multilingual_check)
set_tests_properties(text_multilingual_example PROPERTIES TIMEOUT 120)
