# A Debian package of what `cmake --install` puts in place, built with
# `cpack -G DEB` (scripts/package.sh). Its dependencies are found by
# dpkg-shlibdeps from the libraries the programs link (Qt, zlib, pugixml and
# the C++ runtime), so they follow the build machine's versions.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME phonalyx)
set(CPACK_PACKAGE_VENDOR Vantorel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The first packaging of this version: 0.1.0-1.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_CONTACT "Phonalyx support <support@phonalyx.example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "replaces the letters in spreadsheet cells by telephone keypad digits")
# The extended description; CPack puts the summary before it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Phonalyx rewrites spreadsheet workbooks in bulk: in every cell it is told to
treat, the text the cell shows is replaced by the telephone keypad digits of
the letters in it (1-800-FLOWERS becomes 3569377). It carries its own
spreadsheet engine and saves each converted workbook under its own name in a
results folder, with everything else in the workbook kept.
.
The package holds the window (phonalyx), the command phonalyx-convert for
scripts, and sample workbooks.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.phonalyx.example.com/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 0)
include(CPack)
