# `make package`: a Debian package of the installed tree (CPack), its library dependencies found
# by dpkg-shlibdeps. Installs with `apt install ./kiraru-alarm_<version>_<arch>.deb`.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kiraru-alarm)
set(CPACK_PACKAGE_VENDOR "The Kiraru Alarm developers")
set(CPACK_PACKAGE_CONTACT "The Kiraru Alarm developers <kiraru@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "character alarm clock that wakes you with her voice")
set(CPACK_PACKAGE_DESCRIPTION "Kiraru Alarm is an alarm clock whose face is Kiraru, an \
animated character. She wakes you with her voice; you look after her, and her voice lines \
unlock as she grows. A background service rings the alarms while the window is closed, also \
after a restart.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Installs with the real prefix below a staging DESTDIR, so the paths written at install time
# (menu entry, unit) are the package's and /etc lands in /etc.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
# Quick to build and to unpack (dpkg reads zstd since Debian 12); the media inside are
# compressed already, so xz would gain little for its time.
set(CPACK_DEBIAN_COMPRESSION_TYPE zstd)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not libraries, but what the programs run or show: the fonts the font table names, and the
# session pieces the service talks to.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, fonts-mplus, fonts-motoya-l-maruberi, fonts-motoya-l-cedar")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "systemd-sysv | dbus-user-session, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_SOURCE_DIR}/packaging/deb/postinst ${CMAKE_SOURCE_DIR}/packaging/deb/prerm
  ${CMAKE_SOURCE_DIR}/packaging/deb/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
