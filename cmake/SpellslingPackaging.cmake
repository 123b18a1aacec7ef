# Installation into the Debian layout for games and the package that CPack makes of it:
# `cmake --build build/release --target package` writes spellsling_<version>_amd64.deb with the
# executable under /usr/games, the content under /usr/share/games/spellsling (where the executable
# looks for it), the desktop entry, hicolor icons, AppStream metainfo, the manual page, and a
# Depends line that dpkg-shlibdeps works out from the libraries the executable links.

include(GNUInstallDirs)

# Whoever builds packages for others sets their own address here.
set(SPELLSLING_MAINTAINER "Spellsling developers <developers@spellsling.games>" CACHE STRING
  "Maintainer of the Debian package (name <address>)")

set(_pkg ${PROJECT_SOURCE_DIR}/packaging)
set(_pkg_out ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_pkg_out})

install(TARGETS spellsling RUNTIME DESTINATION games)
# Only what the game reads: the scripts that made the sounds and the notes stay in the checkout.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/content/ DESTINATION share/games/spellsling
  PATTERN "*.sh" EXCLUDE
  PATTERN "README.md" EXCLUDE)
install(FILES ${_pkg}/spellsling.desktop DESTINATION share/applications)
# The game's icon is 256 x 256; the smaller ones are made from it (packaging/make-icons.sh).
foreach(_size 64 128)
  install(FILES ${PROJECT_SOURCE_DIR}/content/icons/spellsling-${_size}.png
    DESTINATION share/icons/hicolor/${_size}x${_size}/apps RENAME spellsling.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/content/icons/spellsling.png DESTINATION share/icons/hicolor/256x256/apps)
configure_file(${_pkg}/io.spellsling.Spellsling.metainfo.xml ${_pkg_out}/io.spellsling.Spellsling.metainfo.xml @ONLY)
install(FILES ${_pkg_out}/io.spellsling.Spellsling.metainfo.xml DESTINATION share/metainfo)

# Debian wants the manual page and the changelog compressed without a time stamp in them.
find_program(SPELLSLING_GZIP gzip REQUIRED)
configure_file(${_pkg}/spellsling.6 ${_pkg_out}/spellsling.6 @ONLY)
configure_file(${_pkg}/changelog ${_pkg_out}/changelog @ONLY)
add_custom_command(OUTPUT ${_pkg_out}/spellsling.6.gz ${_pkg_out}/changelog.gz
  COMMAND ${SPELLSLING_GZIP} -9nkf ${_pkg_out}/spellsling.6 ${_pkg_out}/changelog
  DEPENDS ${_pkg_out}/spellsling.6 ${_pkg_out}/changelog)
add_custom_target(spellsling_packaging_docs ALL DEPENDS ${_pkg_out}/spellsling.6.gz ${_pkg_out}/changelog.gz)
install(FILES ${_pkg_out}/spellsling.6.gz DESTINATION share/man/man6)
install(FILES ${_pkg}/copyright DESTINATION share/doc/spellsling)
install(FILES ${_pkg_out}/changelog.gz DESTINATION share/doc/spellsling)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME spellsling)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "${SPELLSLING_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "spell-throwing action game against ragdoll enemies")
# CPack puts the summary in front as the synopsis line; this is the long description below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "You are a hand, seen in first person, and you throw spells at ragdoll
 enemies that walk towards you across a chain of arena zones. Whirlwind
 lifts what it strikes, stone freezes it, ice shatters it and fire sets an
 enemy burning. Play with the mouse, touch, the keyboard or a game
 controller, in a window of any shape or fullscreen.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The fonts the game draws its text with are found by fontconfig at run time, not linked.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-comfortaa")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\\\.git/")
include(CPack)
