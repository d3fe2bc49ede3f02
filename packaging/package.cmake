# SPDX-License-Identifier: MIT
# The Debian package: the app, its desktop entry and its icon, nothing else.
#   cpack -G DEB --config build/CPackConfig.cmake     (or: cmake --build build --target package)
# Everything the package holds is installed as the component "app"; tests,
# benchmarks and the reference computer install nothing, and the package takes
# only that component should any of them ever gain an install rule.
include(GNUInstallDirs)

# Every library it links is the system's; qt_standard_project_setup's $ORIGIN
# search path has nothing to find next to /usr/bin.
set_target_properties(orbin-phone PROPERTIES INSTALL_RPATH "")
install(TARGETS orbin-phone RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT app)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/orbin-phone.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT app)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/orbin-phone.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT app)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orbin-phone)
set(CPACK_PACKAGE_VENDOR "OrbinHaveN")
set(CPACK_PACKAGE_CONTACT "OrbinHaveN <orbin-phone@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "OrbinHaveN phone: the household platform, with a sealed copy for when the computer is off")
set(CPACK_PACKAGE_DESCRIPTION "The phone side of a household platform whose main program runs on a computer at home. \
It is admitted once on the home Wi-Fi, then keeps a copy of the household's data sealed under a passcode, \
which opens with the computer switched off, and sends what was written offline when the computer answers again.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};app;/")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# cpack asks dpkg for the architecture, which names the machine that builds;
# the arm64 cross build (cmake/aarch64-linux-gnu.cmake) makes a package for phones.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries the binary links, dpkg-shlibdeps finds; what Qt loads by name
# at run time it cannot see: the QML modules the screens import, the platform
# plugins that open a window, the SVG reader for the tab icons, the process
# WebEngine runs its pages in, and the media backend that plays the films and
# the radio.
set(ORBIN_RUNTIME_PACKAGES
  qml6-module-qtqml
  qml6-module-qtqml-workerscript
  qml6-module-qtquick
  qml6-module-qtquick-window
  qml6-module-qtquick-controls
  qml6-module-qtquick-templates
  qml6-module-qtquick-layouts
  qml6-module-qtwebengine
  qml6-module-qtwebchannel
  qt6-qpa-plugins
  libqt6svg6
  libqt6webenginecore6-bin
  qml6-module-qtmultimedia
  gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good
)
list(JOIN ORBIN_RUNTIME_PACKAGES ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)
