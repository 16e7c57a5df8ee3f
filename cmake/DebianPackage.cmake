# The Debian package that scripts/package builds with CPack: what `cmake --install`
# puts under /usr.
set(PASAJE_PACKAGE_MAINTAINER "Pasaje developers <pasaje@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pasaje)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "copies the tables of one Firebird database to another")
set(CPACK_PACKAGE_DESCRIPTION
    "Pasaje copies the rows of eleven fixed tables from the Firebird database
Distribuidora to the database Distribuir, one update-or-insert statement per
row and one commit per table. It has a window with one button and a progress
bar, and an unattended mode (pasaje --run) for scheduled copies.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PASAJE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links come from dpkg-shlibdeps; the Firebird client is
# loaded at run time (PASAJE_FBCLIENT), so it is named here. The program uses its
# object interface, which came with Firebird 3.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2 (>= 3.0)")
# The embedded engine, for databases on this machine without a server; the toolkit's own
# texts in Spanish (the error box's button), for a Spanish locale.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "firebird3.0-server-core, qt6-translations-l10n")

include(CPack)
