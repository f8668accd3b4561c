# What `cmake --install` puts beside the program so that a desktop lists it
# (the program itself is installed by app/), and the Debian package of that.
include(GNUInstallDirs)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/orvandel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/orvandel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvandel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Orvandel maintainers <maintainers@orvandel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "UDP tester for the local network")
set(CPACK_PACKAGE_DESCRIPTION [=[
Orvandel listens on a UDP port and logs each datagram that arrives there:
the time, the sender and the payload. It sends a datagram on demand, and
can single out one sender, to highlight or to filter its datagrams.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's libraries come from the shared-library dependencies; the platform
# plugins that open a window on the desktop are only recommended by them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)

include(CPack)
