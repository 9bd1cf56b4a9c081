# `cpack` in a built tree (or scripts/make-package) writes the Debian package of both programs
# from the install rules. dpkg-shlibdeps finds the libraries they link when the package is made,
# so no dependency list is kept by hand, and configuring asks nothing of the packaging tools: a
# machine without them builds and tests as well.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaloom)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tessaloom developers")
set(CPACK_PACKAGE_CONTACT "The Tessaloom developers <team@tessaloom.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CSS sprite sheet editor with a command-line tool")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tessaloom puts many small pictures into one sprite sheet and writes a
stylesheet with one class per picture, a preview page, the sheet image
and a ZIP package of all three. Sheets are saved as project files and
opened again later.
.
The package holds the desktop program, tessaloom, and the command-line
tool, tessaloom-cli, which writes the same files from build scripts.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tessaloom.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Folders as Debian expects them, whatever the umask of the machine that packs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
