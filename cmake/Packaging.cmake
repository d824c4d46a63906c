# A Debian package with CPack: `make package` (the Makefile) builds a release tree for /usr and runs cpack.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallyvane)
set(CPACK_PACKAGE_VENDOR "Corbanek")
set(CPACK_PACKAGE_CONTACT "Corbanek Tallyvane <tallyvane@corbanek.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "watch the news headlines of a market sector")
set(CPACK_PACKAGE_DESCRIPTION
    "Tallyvane requests the headline page of each security of a market sector over and over, stores every
headline it has not seen before, shows it, and alerts with a repeating sound when a headline holds one
of the user's phrases. A small local finance site, tallyvane-site, comes with it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://127.0.0.1:8642/")
# Named one by one: the SQLite ODBC driver and unixODBC's driver registry are loaded at run time, where no
# tool sees them, and Qt loads its platform and media plugins the same way. dpkg-shlibdeps adds the
# versions of the libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6, libqt6gui6, libqt6widgets6, libqt6dbus6, libqt6multimedia6, libqt6webenginecore6, libqt6webenginewidgets6, libcurl4, libfontconfig1, libpcre2-8-0, libxml2, libgcrypt20, libodbc2, unixodbc, libsqliteodbc, libcpp-httplib0.11")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
