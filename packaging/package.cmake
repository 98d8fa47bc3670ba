# The Debian package, built by `cpack -G DEB` from the install tree. With the `package`
# preset the prefix is /usr and the programs go to /usr/games, as Debian's policy wants of
# a package in the games section.

set(CPACK_PACKAGE_NAME mirtok-calculator)
set(CPACK_PACKAGE_VENDOR "${MIRTOK_DEVELOPER}")
set(CPACK_PACKAGE_CONTACT "${MIRTOK_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${MIRTOK_GAMES_SITE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "number game against the computer")
# Debian shows the description as it stands: the lines of the rules are kept under 80
# characters.
set(CPACK_PACKAGE_DESCRIPTION
    "${MIRTOK_RULES} The computer plays at nine levels.

The package also holds mirtok-solve, which answers the game's move requests
as the computer would, and mirtok-sim, which plays whole games headless and
counts the wins per level.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(MIRTOK_SYSTEM_FONT)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-comic-neue)
endif()
# More Games opens the page through xdg-open; without it the button does nothing. On Wayland
# the window's title and close box are drawn by libdecor's plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libdecor-0-plugin-1-cairo")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
# Directories the install creates get these, whatever the packager's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
