# Where an installation puts things, relative to its prefix (GNU directory names). Programs find
# their modules and their machine-wide folder from their own path (platform/kernel/install_layout),
# so these reach the kernel as compile definitions.
include(GNUInstallDirs)
set(VX_INSTALL_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/vendrix)
# CUPS keeps its backends and filters in lib/cups on every architecture.
set(VX_INSTALL_CUPS_DIR lib/cups)
set(VX_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/vendrix)
set(VX_INSTALL_LAYOUT_DEFINITIONS
  VX_INSTALL_BINDIR="${CMAKE_INSTALL_BINDIR}" VX_INSTALL_MODULEDIR="${VX_INSTALL_MODULE_DIR}"
  VX_INSTALL_CUPSDIR="${VX_INSTALL_CUPS_DIR}" VX_INSTALL_LOCALSTATEDIR="${CMAKE_INSTALL_LOCALSTATEDIR}"
  VX_INSTALL_DATADIR="${VX_INSTALL_DATA_DIR}")
