# Run by `cmake --install`: writes the desktop entry with the executable's installed path and
# installs it into <prefix>/<datadir>/applications (DESTDIR honoured).

if(IS_ABSOLUTE "${PLUMBROOK_INSTALL_BINDIR}")
    set(PLUMBROOK_INSTALLED_BINARY "${PLUMBROOK_INSTALL_BINDIR}/plumbrook")
else()
    set(PLUMBROOK_INSTALLED_BINARY "${CMAKE_INSTALL_PREFIX}/${PLUMBROOK_INSTALL_BINDIR}/plumbrook")
endif()
# Exec takes the path quoted; these characters would need escapes a launcher may not undo.
if(PLUMBROOK_INSTALLED_BINARY MATCHES "[\"`$\\\\%\n]")
    message(FATAL_ERROR "The install path ${PLUMBROOK_INSTALLED_BINARY} holds a character a desktop entry cannot start")
endif()

if(IS_ABSOLUTE "${PLUMBROOK_INSTALL_DATADIR}")
    set(applications "${PLUMBROOK_INSTALL_DATADIR}/applications")
else()
    set(applications "${CMAKE_INSTALL_PREFIX}/${PLUMBROOK_INSTALL_DATADIR}/applications")
endif()

configure_file("${PLUMBROOK_DESKTOP_TEMPLATE}" "${PLUMBROOK_DESKTOP_STAGING}/plumbrook.desktop" @ONLY)
file(INSTALL "${PLUMBROOK_DESKTOP_STAGING}/plumbrook.desktop" DESTINATION "${applications}")
