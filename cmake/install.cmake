# What `cmake --install` puts where (GNUInstallDirs under CMAKE_INSTALL_PREFIX, DESTDIR honoured),
# and the Debian package made of the same (cmake/debian_package.cmake). Nothing installed looks
# for anything at run time: the character sets and the pictures are compiled into the programs, so
# the programs work from any prefix. The manual pages name the prefix's data folder, so give the
# prefix when configuring (the package preset: /usr).
include(GNUInstallDirs)
set(QUORVALE_DATADIR ${CMAKE_INSTALL_DATADIR}/quorvale)
set(QUORVALE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/quorvale)
# Where systemd looks for a package's units: /usr/lib/systemd/system, /usr/local/lib/systemd/system.
set(QUORVALE_SYSTEMD_UNITDIR lib/systemd/system)

add_subdirectory(doc)   # the manual pages, made into roff here
add_subdirectory(dist)  # the DOS release, the package's changelog, the systemd units

install(TARGETS quorvale quorvale-capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QUORVALE_MANUAL_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The web page and the DOS program, where the build made them.
if(QUORVALE_WEB_ENABLED)
  foreach(file index.html favicon.png poster.png quorvale.js quorvale.wasm quorvale.html)
    install(FILES ${CMAKE_BINARY_DIR}/web/${file} DESTINATION ${QUORVALE_DATADIR}/web)
  endforeach()
endif()
if(QUORVALE_DOS_ENABLED)
  install(FILES ${CMAKE_BINARY_DIR}/quorvale.com DESTINATION ${QUORVALE_DATADIR}/dos)
endif()

# The desktop's way in to quorvale --window: its entry and its icon at each size.
install(FILES dist/quorvale.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN LISTS DESKTOP_ICON_SIZES)
  install(FILES ${DESKTOP_ICON_DIR}/${size}x${size}/quorvale.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# bash's completion, loaded by the name of the command: one file that completes both.
foreach(program quorvale quorvale-capture)
  install(FILES dist/bash-completion/quorvale DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME ${program})
endforeach()

# The telnet service's systemd units (enabled by the sysop, not by the install).
install(FILES ${QUORVALE_SYSTEMD_UNITS} DESTINATION ${QUORVALE_SYSTEMD_UNITDIR})

install(FILES dist/debian/copyright ${QUORVALE_CHANGELOG} DESTINATION ${QUORVALE_DOCDIR})

include(cmake/debian_package.cmake)
