# The desktop's view of an installation: faxdesk in the application menu with its icon, and the
# device monitor kestrune started in every user session (XDG autostart). The entries name the
# programs by their installed path, known only when installing (cmake --install --prefix), so
# they are written then. The autostart entry goes where sessions look for it: /etc/xdg/autostart
# for the prefix /usr, <prefix>/etc/xdg/autostart for any other (link it into /etc/xdg/autostart,
# or add <prefix>/etc/xdg to XDG_CONFIG_DIRS).
install(FILES ${CMAKE_SOURCE_DIR}/dist/desktop/vendrix-faxdesk.png ${CMAKE_SOURCE_DIR}/dist/desktop/vendrix-kestrune.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
install(CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(autostart \"\${root}/etc/xdg/autostart\")
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(autostart \"\$ENV{DESTDIR}/etc/xdg/autostart\")
  endif()
  message(STATUS \"Installing: \${root}/${CMAKE_INSTALL_DATADIR}/applications/vendrix-faxdesk.desktop\")
  configure_file(\"${CMAKE_SOURCE_DIR}/dist/desktop/vendrix-faxdesk.desktop.in\"
                 \"\${root}/${CMAKE_INSTALL_DATADIR}/applications/vendrix-faxdesk.desktop\" @ONLY)
  message(STATUS \"Installing: \${autostart}/vendrix-kestrune.desktop\")
  configure_file(\"${CMAKE_SOURCE_DIR}/dist/desktop/vendrix-kestrune.desktop.in\"
                 \"\${autostart}/vendrix-kestrune.desktop\" @ONLY)
")
