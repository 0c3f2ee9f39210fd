# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# deb_post_build.cmake - run by cpack after the Debian packages are made: takes out the ldconfig calls.
#
# CPack writes postinst and postrm scripts that call ldconfig into any
# package holding a shared library under /usr/lib. dpkg's ldconfig trigger,
# which the library package declares, does that once per dpkg run, so the
# scripts only repeat it: each package with them is unpacked, the two scripts
# are removed and the package is built again from the same files.
find_program(folium_dpkg_deb dpkg-deb REQUIRED)
foreach(deb ${CPACK_PACKAGE_FILES})
    set(tree ${deb}.tree)
    file(REMOVE_RECURSE ${tree})
    execute_process(COMMAND ${folium_dpkg_deb} --raw-extract ${deb} ${tree}
                    COMMAND_ERROR_IS_FATAL ANY)
    set(changed FALSE)
    foreach(script postinst postrm)
        set(path ${tree}/DEBIAN/${script})
        if(EXISTS ${path})
            file(READ ${path} text)
            # Only CPack's own script, which does nothing but call ldconfig.
            string(REGEX REPLACE "#!/bin/sh|set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|ldconfig|fi|[ \t\n]"
                   "" rest "${text}")
            if(NOT rest STREQUAL "")
                message(FATAL_ERROR "${deb}: ${script} does more than call ldconfig:\n${text}")
            endif()
            file(REMOVE ${path})
            set(changed TRUE)
        endif()
    endforeach()
    if(changed)
        execute_process(COMMAND ${folium_dpkg_deb} --root-owner-group -Zxz --build ${tree} ${deb}
                        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    endif()
    file(REMOVE_RECURSE ${tree})
endforeach()
