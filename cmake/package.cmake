# `cpack` in a built tree (or scripts/make-package) writes the Debian package of both programs
# from the install rules. dpkg-shlibdeps finds the libraries they link, so no dependency list
# is kept by hand.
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
# The libraries opened on demand are not linked, so dpkg-shlibdeps cannot see them: their
# packages are named here, found from the library files this build uses.
set(TL_ON_DEMAND_PACKAGES)
foreach(soname IN ITEMS ${TL_ON_DEMAND_SONAMES})
  find_library(TL_ON_DEMAND_FILE_${soname} NAMES ${soname} REQUIRED)
  file(REAL_PATH "${TL_ON_DEMAND_FILE_${soname}}" library_file)
  execute_process(COMMAND dpkg-query -S "${library_file}" OUTPUT_VARIABLE owner RESULT_VARIABLE failed)
  if(failed OR NOT owner MATCHES "^([^:,]+)")
    message(FATAL_ERROR "no Debian package holds ${library_file}")
  endif()
  list(APPEND TL_ON_DEMAND_PACKAGES "${CMAKE_MATCH_1}")
endforeach()
list(JOIN TL_ON_DEMAND_PACKAGES ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Folders as Debian expects them, whatever the umask of the machine that packs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
