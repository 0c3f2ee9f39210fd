# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# install.cmake - install rules, the pkg-config file, the CMake package and the Debian package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The program, the library and the one public header; the internal headers
# stay in the source tree.
install(TARGETS snapleaf RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS folium EXPORT FoliumTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Unspecified
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/pdf/core/folium.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/snapleaf.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# pkg-config: the paths are taken relative to the .pc file itself, so the
# same file serves `cmake --install --prefix`, the Debian package and a tree
# unpacked anywhere else. A static library carries no record of what it
# needs, so a static-only install lists the maths library and the C++
# runtime in Libs as well, where a plain `pkg-config --libs` finds them.
file(RELATIVE_PATH folium_pc_to_prefix
     ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" folium_pc_to_prefix "${folium_pc_to_prefix}")
set(folium_pc_private_libs "-lm")
foreach(lib ${folium_runtime_libs})
    string(APPEND folium_pc_private_libs " -l${lib}")
endforeach()
if(BUILD_SHARED_LIBS)
    set(folium_pc_libs "")
else()
    set(folium_pc_libs " ${folium_pc_private_libs}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/folium.pc.in ${PROJECT_BINARY_DIR}/folium.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/folium.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# CMake package: find_package(Folium) gives the target Folium::folium.
set(folium_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Folium)
install(EXPORT FoliumTargets NAMESPACE Folium:: DESTINATION ${folium_cmake_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/FoliumConfig.cmake.in
    ${PROJECT_BINARY_DIR}/FoliumConfig.cmake INSTALL_DESTINATION ${folium_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/FoliumConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/FoliumConfig.cmake ${PROJECT_BINARY_DIR}/FoliumConfigVersion.cmake
        DESTINATION ${folium_cmake_dir})

# Debian package (cpack -G DEB): one package, snapleaf, with the program,
# the library, the header, the man page and both package descriptions.
set(CPACK_PACKAGE_NAME snapleaf)
set(CPACK_PACKAGE_VENDOR "Folium project")
set(CPACK_PACKAGE_CONTACT "Folium maintainers <maintainers@folium.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert JPEG images to PDF, with the Folium PDF library")
# The control file's long description: lines of under 80 columns.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "snapleaf turns JPEG files into one PDF document: one page per image,"
    "exactly as large as the image, the JPEG data embedded unchanged, one"
    "bookmark per page."
    "."
    "The package also holds Folium, the small PDF-writing library with a C"
    "interface that snapleaf is built on, with its header, pkg-config file"
    "and CMake package.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
if(BUILD_SHARED_LIBS)
    set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
endif()
include(CPack)
