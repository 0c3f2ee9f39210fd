# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# extra.cmake - caller_contract, a C program of what a caller may count on when something goes wrong.
add_executable(caller_contract ${CMAKE_CURRENT_SOURCE_DIR}/core/caller_contract.c)
target_link_libraries(caller_contract PRIVATE folium)
target_compile_options(caller_contract PRIVATE ${folium_warnings} -pedantic)
set_target_properties(caller_contract PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
add_test(NAME core_caller_contract
         COMMAND caller_contract ${CMAKE_CURRENT_BINARY_DIR}/caller_contract_files)
set_tests_properties(core_caller_contract PROPERTIES TIMEOUT 120)
