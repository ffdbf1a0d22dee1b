# cmake --install: what a machine needs to run the suite and to print to fax. The folders come
# from cmake/install_layout.cmake; programs find the rest from their own path.

# The programs a user or an administrator runs.
# Every target whose output is installed, so that what installs the build can depend on them.
set(vx_installed peltrane_backend peltrane_filter peltrane_text fax_scripts)
# kestoqle is the device monitor's scan handler; RUNDLL32 answers the control-panel requests
# programs make; wab_browse_view is the address book's own window.
foreach(program sarvane faxdesk kestrune kestoqle tolvexctl portadmin RUNDLL32 wab_browse_view)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    list(APPEND vx_installed ${program})
  endif()
endforeach()

# Shared libraries and resource bundles loaded by name. The 8-bit build of the monitor is also
# named PELTRANE, so it keeps a folder of its own.
foreach(module PELTRANE px32fax px32xfax sarvlib comctl32 shfolder TWAIN_32 kestralq kestzanf kestjmv
        vx_wab)
  if(TARGET ${module})
    install(TARGETS ${module} LIBRARY DESTINATION ${VX_INSTALL_MODULE_DIR})
    list(APPEND vx_installed ${module})
  endif()
endforeach()
if(TARGET PELTRANE_8bit)
  install(TARGETS PELTRANE_8bit LIBRARY DESTINATION ${VX_INSTALL_MODULE_DIR}/8bit)
  list(APPEND vx_installed PELTRANE_8bit)
endif()
file(GLOB vx_bundle_scripts ${CMAKE_SOURCE_DIR}/resources/*.rc)
foreach(script IN LISTS vx_bundle_scripts)
  get_filename_component(name ${script} NAME_WE)
  install(FILES ${VX_MODULE_DIR}/${name}.vxres DESTINATION ${VX_INSTALL_MODULE_DIR})
  list(APPEND vx_installed ${name}_bundle)
endforeach()

# The fax scripts, assembled: the built-in copies live in sarvres; these are for a site that
# wants its own (the engine prefers a script file in the server's folder).
if(DEFINED VX_FAX_SCRIPT_DIR)
  install(DIRECTORY ${VX_FAX_SCRIPT_DIR}/ DESTINATION ${VX_INSTALL_DATA_DIR}/faxscripts
          FILES_MATCHING PATTERN "*.dat")
endif()

# The print path. CUPS runs a backend as root only when others may not run it (0700); the
# filter runs as CUPS's own user.
install(TARGETS peltrane_backend RUNTIME DESTINATION ${VX_INSTALL_CUPS_DIR}/backend
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
install(TARGETS peltrane_filter peltrane_text RUNTIME DESTINATION ${VX_INSTALL_CUPS_DIR}/filter
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(FILES ${CMAKE_SOURCE_DIR}/tools/faxqueue/VendrixFax.ppd DESTINATION ${VX_INSTALL_DATA_DIR})
set(VX_SETUP_DIR ${CMAKE_INSTALL_SBINDIR})
set(VX_BINDIR ${CMAKE_INSTALL_BINDIR})
set(VX_CUPSDIR ${VX_INSTALL_CUPS_DIR})
set(VX_DATADIR ${VX_INSTALL_DATA_DIR})
configure_file(${CMAKE_SOURCE_DIR}/dist/vendrix-print-setup.in ${CMAKE_BINARY_DIR}/dist/vendrix-print-setup @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/dist/vendrix-print-setup DESTINATION ${CMAKE_INSTALL_SBINDIR})

# The face names of the Parts for other programs' fontconfig (the suite maps them itself).
install(FILES ${CMAKE_SOURCE_DIR}/dist/65-vendrix-faces.conf
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fontconfig/conf.avail)

# The application menu's entry for faxdesk and the device monitor's autostart entry.
include(${CMAKE_SOURCE_DIR}/dist/desktop/desktop.cmake)

# The client's stock cover page templates (tools/demo writes them), which a user's first start
# copies into the user's own cover-pages folder.
if(TARGET stock_covers)
  install(FILES ${VX_STOCK_COVER_FILES} DESTINATION ${VX_INSTALL_DATA_DIR}/coverpgs)
  list(APPEND vx_installed stock_covers)
endif()

# The fax client's stand-in, for trying the print path before the client is installed; only with
# --component test-peers.
if(TARGET faxpeer)
  install(TARGETS faxpeer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT test-peers EXCLUDE_FROM_ALL)
  list(APPEND vx_installed faxpeer)
endif()

# The install tests install the build: all of it must be built first.
foreach(test installed_print_tests installed_client_tests installed_queue_text_tests installed_desktop_tests)
  if(TARGET ${test})
    add_dependencies(${test} ${vx_installed})
  endif()
endforeach()
