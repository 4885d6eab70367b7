# `cmake --install` lays out the run folder under <prefix>/lib/velorin (everything the
# build wrote into it, less what a run of the game writes there: logs, the settings
# file, profiles, scores and interrupted saves), a launcher per program in <prefix>/bin,
# a desktop entry and the icon. The launchers give each user a run folder of their own
# (see packaging/launcher.sh.in), since the game writes beside itself.
include(GNUInstallDirs)
# The launchers find the run folder relative to themselves, so any --prefix works.
file(RELATIVE_PATH VELORIN_LIB_FROM_BIN /p/${CMAKE_INSTALL_BINDIR} /p/${CMAKE_INSTALL_LIBDIR}/velorin)

install(DIRECTORY ${VELORIN_RUN_DIR}/ DESTINATION ${CMAKE_INSTALL_LIBDIR}/velorin USE_SOURCE_PERMISSIONS
  PATTERN game_log.txt EXCLUDE
  PATTERN server_log.txt EXCLUDE
  PATTERN server_log.old.txt EXCLUDE
  PATTERN config.ini EXCLUDE
  PATTERN vl.dat EXCLUDE
  PATTERN "*.bad" EXCLUDE
  PATTERN "*.tmp*" EXCLUDE
  REGEX "/profiles/.+" EXCLUDE)

# The programs are built with debug information. `cmake --install --strip` installs them
# without it (a twentieth of the size), as for a user; a plain `cmake --install` keeps it, so
# a distribution's package can split the debug symbols off itself. This runs after the
# run folder above is copied.
if(CMAKE_STRIP)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program velorin velorin_server midi_scan pad_probe)
        set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/velorin/\${program}\")
        if(EXISTS \"\${installed}\")
          execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${installed}\" RESULT_VARIABLE stripped)
          if(NOT stripped EQUAL 0)
            message(FATAL_ERROR \"could not strip \${installed}\")
          endif()
        endif()
      endforeach()
    endif()")
endif()

# What each launcher's opening comment says it starts.
set(VELORIN_WHAT_velorin "the game")
set(VELORIN_WHAT_velorin_server "the game server")
set(VELORIN_WHAT_midi_scan "the MIDI scan tool")
set(VELORIN_WHAT_pad_probe "the game controller probe")
foreach(program velorin velorin_server midi_scan pad_probe)
  if(TARGET ${program})
    set(PROGRAM ${program})
    set(PROGRAM_WHAT ${VELORIN_WHAT_${program}})
    configure_file(${CMAKE_SOURCE_DIR}/packaging/launcher.sh.in ${CMAKE_BINARY_DIR}/launchers/${program} @ONLY)
    install(PROGRAMS ${CMAKE_BINARY_DIR}/launchers/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The icon is drawn by the content generators.
install(FILES ${VELORIN_RUN_DIR}/data/icons/velorin.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
  OPTIONAL)
# The desktop entry is written at install time, when the prefix is known
# (cmake --install --prefix): see cmake/install_desktop_entry.cmake.
install(CODE "
  set(VELORIN_DESKTOP_IN \"${CMAKE_SOURCE_DIR}/packaging/velorin.desktop.in\")
  set(VELORIN_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(VELORIN_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/install_desktop_entry.cmake\")")
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velorin)
