# The Debian package, by CPack's DEB generator from what cmake --install puts in place
# (cmake --preset package, cmake --build --preset package, cpack --preset package: build-package/).
# Depends is computed by dpkg-shlibdeps (dpkg-dev) from the libraries the programs link; what they
# load with dlopen only when wanted is recommended: SDL2 for the window and its sound (it brings
# X11's library, which the window also loads), ALSA for the sound in a terminal. ffmpeg makes the
# capture tool's MP4s; DOSBox plays quorvale.com.
set(QUORVALE_PACKAGE_MAINTAINER "quorvale developers <quorvale@example.org>" CACHE STRING
    "The Debian package's maintainer, as 'Name <address>'")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvale)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QUORVALE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "advertisement of the quorvale bulletin board, on a virtual PC")
# The first line of the Description field is the summary above; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The advertisement of a dial-up bulletin board, a small DOS program: a title
picture in its own character set, a status row that slides in with a click
of the PC speaker for each step, slogans in random colours, an info screen
in the 50-line mode and a wipe with the credits. quorvale plays it in real
time on a virtual PC, in a window or in the terminal, with the speaker's
sound, and to a bulletin board's callers as a door or a telnet service;
quorvale-capture runs it headless and writes its pages as text, PNG, ANSi,
XBin and BIN, and the run as GIF, WAV and MP4.
.
The package also holds the same advertisement as a web page and as a DOS
program, quorvale.com.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# misc rather than games: Debian keeps the programs of its games section in
# /usr/games (lintian's package-section-games-but-contains-no-game), off root's PATH, and the
# capture tool is no game. The desktop entry puts quorvale among the games.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0, libasound2")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg, dosbox")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Folders as Debian has them, whatever the umask of whoever builds the package.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
