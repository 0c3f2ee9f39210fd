# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# replay.cmake - each fuzz target built without libFuzzer, replaying every seed as a test of its own.
# Included from tests/CMakeLists.txt, so the seeds run with g++, with clang and under the sanitizers.
# A fuzz build (FOLIUM_FUZZ) replays with the fuzz targets themselves instead.
if(FOLIUM_FUZZ)
    return()
endif()

set(fuzz_dir ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
include(${fuzz_dir}/targets.cmake)
foreach(target ${folium_fuzz_targets})
    add_executable(fuzz_replay_${target} ${fuzz_dir}/${target}_fuzz.cpp ${fuzz_dir}/replay_main.cpp)
    target_include_directories(fuzz_replay_${target} PRIVATE ${PROJECT_SOURCE_DIR}/pdf
                               ${PROJECT_SOURCE_DIR}/converter ${PROJECT_SOURCE_DIR}/tests/support)
    target_compile_options(fuzz_replay_${target} PRIVATE ${folium_cxx_warnings})
    target_link_libraries(fuzz_replay_${target} PRIVATE folium_test_reader snapleaf_obj folium_obj
        folium_memory_hooked m)

    # Seeds made by tests/fuzz/make-seeds, and inputs that once failed
    # (kept in the same folder, named regress-*).
    file(GLOB seeds CONFIGURE_DEPENDS ${fuzz_dir}/seeds/${target}/*)
    if(target STREQUAL "jpeg")
        file(GLOB samples CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/images/*.jpg)
        list(APPEND seeds ${samples})
    endif()
    foreach(seed ${seeds})
        get_filename_component(name ${seed} NAME)
        add_test(NAME fuzz_${target}/${name} COMMAND fuzz_replay_${target} ${seed})
        # Counts in the inputs may ask for more memory than there is: under
        # the address sanitizer too the allocator must then say no.
        set_tests_properties(fuzz_${target}/${name} PROPERTIES TIMEOUT 60 LABELS fuzz
            ENVIRONMENT "ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1;LSAN_OPTIONS=suppressions=${fuzz_dir}/lsan.supp")
    endforeach()
endforeach()
