# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# deb.cmake - the Debian packages libfolium0, libfolium-dev and snapleaf, one per install component.
#
# `make deb` configures a shared build with the static library too, under
# /usr, and runs `cpack -G DEB` on it. Each package gets the files Debian
# wants beside the program's own: the copyright file, the changelog and,
# for the library, its shlibs and symbols files and the ldconfig trigger.

# The runtime package is named after the SONAME, libfolium.so.<major>.
set(folium_deb_lib libfolium${PROJECT_VERSION_MAJOR})
set(folium_deb_dev libfolium-dev)
set(folium_deb_program snapleaf)
set(folium_deb_maintainer "Folium maintainers <maintainers@folium.invalid>")

# The changelog of a package made from this tree: an entry for its version,
# dated when it was configured (or at SOURCE_DATE_EPOCH, for a build that
# must come out the same every time).
set(folium_deb_dir ${PROJECT_BINARY_DIR}/deb)
string(TIMESTAMP folium_deb_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(CONFIGURE OUTPUT ${folium_deb_dir}/changelog @ONLY CONTENT
"folium (@PROJECT_VERSION@) unstable; urgency=medium

  * Folium and snapleaf @PROJECT_VERSION@.

 -- @folium_deb_maintainer@  @folium_deb_date@
")
add_custom_command(OUTPUT ${folium_deb_dir}/changelog.gz
    COMMAND gzip -9n -c ${folium_deb_dir}/changelog > ${folium_deb_dir}/changelog.gz
    DEPENDS ${folium_deb_dir}/changelog VERBATIM)
add_custom_target(folium_deb_changelog ALL DEPENDS ${folium_deb_dir}/changelog.gz)

# The copyright file in Debian's machine-readable format.
file(CONFIGURE OUTPUT ${folium_deb_dir}/copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Folium
Upstream-Contact: @folium_deb_maintainer@

Files: *
Copyright: 2026 the Folium authors
License: Apache-2.0

License: Apache-2.0
 Licensed under the Apache License, Version 2.0 (the \"License\");
 you may not use this file except in compliance with the License.
 You may obtain a copy of the License at
 .
 http://www.apache.org/licenses/LICENSE-2.0
 .
 Unless required by applicable law or agreed to in writing, software
 distributed under the License is distributed on an \"AS IS\" BASIS,
 WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND, either express or implied.
 See the License for the specific language governing permissions and
 limitations under the License.
 .
 On Debian systems, the complete text of the Apache License, Version 2.0
 can be found in \"/usr/share/common-licenses/Apache-2.0\".
")

# ldconfig runs once at the end of dpkg's run, through the trigger, rather
# than from maintainer scripts.
file(CONFIGURE OUTPUT ${folium_deb_dir}/triggers CONTENT "activate-noawait ldconfig\n")

# The library's symbols file: cmake/libfolium0.symbols without its comments.
set(folium_deb_symbols_source ${CMAKE_CURRENT_LIST_DIR}/libfolium0.symbols)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folium_deb_symbols_source})
file(STRINGS ${folium_deb_symbols_source} folium_deb_symbols REGEX "^[^#]")
list(JOIN folium_deb_symbols "\n" folium_deb_symbols)
file(WRITE ${folium_deb_dir}/symbols "${folium_deb_symbols}\n")

# Debian's own files go only into the packages (they are left out of a plain
# `cmake --install`, which installs no component by name).
set(folium_deb_components dev snapleaf)
if(BUILD_SHARED_LIBS)
    list(PREPEND folium_deb_components lib)
endif()
foreach(component ${folium_deb_components})
    if(component STREQUAL "lib")
        set(package ${folium_deb_lib})
    elseif(component STREQUAL "dev")
        set(package ${folium_deb_dev})
    else()
        set(package ${folium_deb_program})
    endif()
    install(FILES ${folium_deb_dir}/copyright ${folium_deb_dir}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
            COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
install(FILES ${folium_docs} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${folium_deb_dev}
        COMPONENT dev EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME folium)
set(CPACK_PACKAGE_VENDOR "Folium project")
set(CPACK_PACKAGE_CONTACT "${folium_deb_maintainer}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_COMPONENTS_ALL ${folium_deb_components})
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SOURCE folium)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Dependencies: dpkg-shlibdeps names the shared libraries each binary
# needs; libfolium.so.0 is found in this build, and the packages of this
# build name each other at their exact version.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# The control files' long descriptions: lines of under 80 columns.
set(CPACK_DEBIAN_LIB_PACKAGE_NAME ${folium_deb_lib})
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
# libheif is loaded when the first HEIF file is opened, which no shared
# library dependency shows: the package names it.
set(CPACK_DEBIAN_LIB_PACKAGE_DEPENDS "libheif1 (>= 1.15)")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA ${folium_deb_dir}/triggers ${folium_deb_dir}/symbols)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_post_build.cmake)
string(JOIN "\n" CPACK_DEBIAN_LIB_DESCRIPTION
    "small PDF-writing library with a C interface"
    "Folium writes PDF documents: pages, text in any language in TrueType,"
    "OpenType and Type 1 fonts (shaped, subset and searchable), JPEG"
    "photographs embedded unchanged, inline images, graphics-state operators"
    "and bookmarks. It is written in C++ and called from C or C++ through"
    "one header."
    "."
    "This package holds the shared library.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${folium_deb_dev})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "zlib1g-dev, libpng-dev, libgif-dev, libharfbuzz-dev, libfribidi-dev, libunibreak-dev, libtiff-dev, libwebp-dev, pkgconf")
string(JOIN "\n" CPACK_DEBIAN_DEV_DESCRIPTION
    "small PDF-writing library with a C interface - development files"
    "Folium writes PDF documents: pages, text in any language in TrueType,"
    "OpenType and Type 1 fonts (shaped, subset and searchable), JPEG"
    "photographs embedded unchanged, inline images, graphics-state operators"
    "and bookmarks. It is written in C++ and called from C or C++ through"
    "one header."
    "."
    "This package holds the header, the static library, the pkg-config file,"
    "the CMake package (find_package(Folium)), the tutorial and the reference.")

set(CPACK_DEBIAN_SNAPLEAF_PACKAGE_NAME ${folium_deb_program})
set(CPACK_DEBIAN_SNAPLEAF_PACKAGE_SECTION graphics)
string(JOIN "\n" CPACK_DEBIAN_SNAPLEAF_DESCRIPTION
    "convert images of every common format into one PDF document"
    "snapleaf turns JPEG, PNG, GIF, TIFF, WebP, HEIC, AVIF and JPEG 2000 files"
    "into one PDF document: one page per image (every page of a multi-page"
    "TIFF scan), as large as the image or on paper of a given size,"
    "photographs upright, the image data embedded losslessly (JPEG, JPEG 2000"
    "and fax data unchanged), one bookmark per page.")

if(BUILD_SHARED_LIBS)
    set(CPACK_COMPONENT_DEV_DEPENDS lib)
    set(CPACK_COMPONENT_SNAPLEAF_DEPENDS lib)
endif()
include(CPack)
