# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# install.cmake - install rules, the pkg-config file, the CMake package and the Debian packages.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Every rule belongs to the component of the Debian package that ships it:
#   lib       libfolium0     the shared library and its SONAME link
#   dev       libfolium-dev  header, .so link, static library, folium.pc,
#                            CMake package, reference and tutorial
#   snapleaf  snapleaf       the program and its manual page
# A plain `cmake --install` installs them all. The internal headers stay in
# the source tree.
set(folium_libraries folium)
if(TARGET folium_static)
    list(APPEND folium_libraries folium_static)
endif()
install(TARGETS snapleaf RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT snapleaf)
install(TARGETS ${folium_libraries} EXPORT FoliumTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT lib NAMELINK_COMPONENT dev
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT lib
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/pdf/core/folium.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT dev)
# A stripping install (`cmake --install --strip`, CPack's packages) strips
# the program and the shared library; the static library keeps its symbol
# table and loses the debugging information. The compiler's notes go too.
if(CMAKE_STRIP)
    foreach(target snapleaf ${folium_libraries})
        get_target_property(type ${target} TYPE)
        set(options --remove-section=.comment --remove-section=.note)
        if(type STREQUAL "EXECUTABLE")
            set(path ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>)
            set(component snapleaf)
        elseif(type STREQUAL "STATIC_LIBRARY")
            set(path ${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${target}>)
            set(component dev)
            list(APPEND options --strip-debug --enable-deterministic-archives)
        else()
            set(path ${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${target}>)
            set(component lib)
        endif()
        install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" ${options}
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${path}\" COMMAND_ERROR_IS_FATAL ANY)
endif()" COMPONENT ${component})
    endforeach()
endif()

# The manual page goes out compressed, as man-db and Debian expect it;
# gzip -n keeps the build's time out of it, so builds compare equal.
set(folium_manpage ${PROJECT_BINARY_DIR}/snapleaf.1.gz)
add_custom_command(OUTPUT ${folium_manpage}
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/man/snapleaf.1 > ${folium_manpage}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/snapleaf.1 VERBATIM)
add_custom_target(folium_manpage ALL DEPENDS ${folium_manpage})
install(FILES ${folium_manpage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT snapleaf)

# pkg-config: the paths are written relative to ${prefix}, and prefix
# relative to the .pc file itself, so the same file serves `cmake --install
# --prefix`, a tree unpacked anywhere else and, through pkg-config's sysroot,
# a package unpacked into a scratch root. Installed under /usr, the file names
# /usr itself, and so the folders pkg-config knows as the system's (plain
# /usr/include and /usr/lib/<multiarch>), which it then leaves out. The
# prefix is known for certain only when installing, so the file is finished
# then.
foreach(dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
        set(folium_pc_${dir} "${CMAKE_INSTALL_${dir}}")
    else()
        set(folium_pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
endforeach()
file(RELATIVE_PATH folium_pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" folium_pc_to_prefix "${folium_pc_to_prefix}")
# A static library carries no record of what it needs: zlib, libpng,
# HarfBuzz (with its subsetter), FriBidi, libunibreak, libtiff and libwebp
# (with its demuxer) by their own pkg-config files, giflib (which has
# none), the maths library and the C++ runtime by name. libheif is loaded
# at run time (dlopen), so nothing links it. A static-only install lists
# them where a plain `pkg-config --libs` finds them too.
set(folium_pc_requires_private
    "zlib libpng harfbuzz harfbuzz-subset fribidi libunibreak libtiff-4 libwebp libwebpdemux")
set(folium_pc_private_libs "-lgif -lm")
foreach(lib ${folium_runtime_libs})
    string(APPEND folium_pc_private_libs " -l${lib}")
endforeach()
if(BUILD_SHARED_LIBS)
    set(folium_pc_requires "")
    set(folium_pc_libs "")
else()
    set(folium_pc_requires "${folium_pc_requires_private}")
    set(folium_pc_libs " ${folium_pc_private_libs}")
endif()
set(folium_pc_prefix "@folium_pc_prefix@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/folium.pc.in ${PROJECT_BINARY_DIR}/folium.pc.in @ONLY)
install(CODE "set(folium_pc_prefix \"\\\${pcfiledir}/${folium_pc_to_prefix}\")
if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\" OR CMAKE_INSTALL_PREFIX STREQUAL \"/usr/\")
    set(folium_pc_prefix /usr)
endif()
configure_file(\"${PROJECT_BINARY_DIR}/folium.pc.in\" \"${PROJECT_BINARY_DIR}/pc/folium.pc\" @ONLY)
file(INSTALL \"${PROJECT_BINARY_DIR}/pc/folium.pc\"
     DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")" COMPONENT dev)

# CMake package: find_package(Folium) gives the target Folium::folium (and
# Folium::folium_static where both kinds are installed). Before 1.0 every
# minor version may change the interface, so a request for 0.3 is not met
# by 0.7; from 1.0 on the major version decides.
set(folium_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Folium)
if(PROJECT_VERSION_MAJOR EQUAL 0)
    set(folium_compatibility SameMinorVersion)
else()
    set(folium_compatibility SameMajorVersion)
endif()
# A static library's users link its dependencies, so the package finds them.
set(folium_config_dependencies "")
if(NOT BUILD_SHARED_LIBS OR TARGET folium_static)
    string(JOIN "\n" folium_config_dependencies
        "include(CMakeFindDependencyMacro)"
        "find_dependency(ZLIB)" "find_dependency(PNG)" "find_dependency(GIF)"
        "find_dependency(PkgConfig)"
        "pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz harfbuzz-subset)"
        "pkg_check_modules(FRIBIDI REQUIRED IMPORTED_TARGET fribidi)"
        "pkg_check_modules(UNIBREAK REQUIRED IMPORTED_TARGET libunibreak)"
        "pkg_check_modules(folium_tiff REQUIRED IMPORTED_TARGET libtiff-4)"
        "pkg_check_modules(folium_webp REQUIRED IMPORTED_TARGET libwebp libwebpdemux)")
endif()
install(EXPORT FoliumTargets NAMESPACE Folium:: DESTINATION ${folium_cmake_dir} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/FoliumConfig.cmake.in
    ${PROJECT_BINARY_DIR}/FoliumConfig.cmake INSTALL_DESTINATION ${folium_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/FoliumConfigVersion.cmake
    COMPATIBILITY ${folium_compatibility})
install(FILES ${PROJECT_BINARY_DIR}/FoliumConfig.cmake ${PROJECT_BINARY_DIR}/FoliumConfigVersion.cmake
        DESTINATION ${folium_cmake_dir} COMPONENT dev)

# The documentation: in the documentation folder of a plain install, and
# in the development package's own folder in the Debian package.
set(folium_docs ${PROJECT_SOURCE_DIR}/docs/reference.md ${PROJECT_SOURCE_DIR}/docs/tutorial.md)
install(FILES ${folium_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT doc)

include(${CMAKE_CURRENT_LIST_DIR}/deb.cmake)
