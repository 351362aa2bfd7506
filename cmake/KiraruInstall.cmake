# Installing: `cmake --install build [--prefix P]` (DESTDIR honoured; prefix default /usr/local).
#
#   bin/                      kiraru, kiraru-ctl, kiraru-alarmd, puppet
#   share/kiraru/             the generated asset tree (found relative to bin/, see InstallPaths.h)
#   share/applications/       kiraru.desktop (the menu entry)
#   share/metainfo/           org.kiraru.alarm.metainfo.xml (software centres)
#   share/icons/hicolor/      the app icon, 16 to 256 pixels and scalable
#   share/man/man1/           a page per program, from its --help
#   lib/systemd/user/         kiraru-alarmd.service for every user, enabled by
#   lib/systemd/user-preset/  80-kiraru-alarmd.preset
#   <sysconfdir>/xdg/autostart/kiraru-alarmd.desktop   where no systemd user manager runs
set(KIRARU_HOMEPAGE "https://kiraru.org/" CACHE STRING "The project's web page (AppStream metainfo)")
set(KIRARU_SCREENSHOT_URL "${KIRARU_HOMEPAGE}screenshots/${PROJECT_VERSION}/home.png" CACHE STRING
  "Where the release publishes build/packaging/home.png (AppStream wants a web address)")
set(KIRARU_SCREENSHOT_CAPTION "Kiraru on the home screen" CACHE STRING "AppStream screenshot caption")

set(pkg_src ${CMAKE_SOURCE_DIR}/packaging)
set(pkg_out ${CMAKE_BINARY_DIR}/packaging)
configure_file(${pkg_src}/org.kiraru.alarm.metainfo.xml.in ${pkg_out}/org.kiraru.alarm.metainfo.xml @ONLY)

set(kiraru_programs kiraru kiraru-ctl kiraru-alarmd puppet)
install(TARGETS ${kiraru_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${KIRARU_ASSET_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kiraru)
install(FILES ${pkg_out}/org.kiraru.alarm.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${pkg_src}/80-kiraru-alarmd.preset DESTINATION lib/systemd/user-preset)

# The menu entry, the user unit and the autostart entry name the installed programs by their
# full path, known only at install time (`--prefix`, or the package's /usr): written then.
install(CODE "
  set(CMAKE_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(kiraru_sysconfdir /etc)
  else()
    set(kiraru_sysconfdir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}\")
  endif()
  string(MD5 kiraru_install_key \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(staged \"${pkg_out}/staged/\${kiraru_install_key}\")
  configure_file([[${pkg_src}/kiraru.desktop.in]] \"\${staged}/kiraru.desktop\" @ONLY)
  configure_file([[${pkg_src}/kiraru-alarmd.service.in]] \"\${staged}/kiraru-alarmd.service\" @ONLY)
  configure_file([[${pkg_src}/kiraru-alarmd-autostart.desktop.in]]
                 \"\${staged}/autostart/kiraru-alarmd.desktop\" @ONLY)
  file(INSTALL \"\${staged}/kiraru.desktop\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
  file(INSTALL \"\${staged}/kiraru-alarmd.service\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/user\")
  file(INSTALL \"\${staged}/autostart/kiraru-alarmd.desktop\"
       DESTINATION \"\${kiraru_sysconfdir}/xdg/autostart\")
")
# The icon theme folders content/icons renders into the asset tree, as they are.
install(DIRECTORY ${KIRARU_ASSET_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons OPTIONAL)

# Man pages from each program's --help and --version.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(man_outputs)
  foreach(entry "kiraru|the character alarm clock"
                "kiraru-ctl|Kiraru Alarm's saved settings, alarms and voices from the command line"
                "kiraru-alarmd|Kiraru Alarm's alarm service"
                "puppet|inspect and script Kiraru Alarm's model runtime")
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 program)
    list(GET entry 1 summary)
    set(page ${pkg_out}/man/${program}.1)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${pkg_out}/man
      COMMAND ${HELP2MAN} --no-info --no-discard-stderr --name=${summary} --section=1
              --output=${page} $<TARGET_FILE:${program}>
      DEPENDS ${program}
      COMMENT "man page ${program}(1)" VERBATIM)
    list(APPEND man_outputs ${page})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${man_outputs})
  install(FILES ${man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no man pages")
endif()

# The AppStream screenshot, drawn by the app headless once its content is built.
if(KIRARU_CONTENT)
  set(shot ${pkg_out}/home.png)
  file(READ ${pkg_src}/home-screenshot.txt shot_script)
  string(REPLACE "@SHOT@" "${shot}" shot_script "${shot_script}")
  file(WRITE ${pkg_out}/home-screenshot.txt "${shot_script}")
  add_custom_command(OUTPUT ${shot}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${pkg_out}/screenshot-data
    COMMAND ${CMAKE_COMMAND} -E env SDL_AUDIODRIVER=dummy $<TARGET_FILE:kiraru> --headless
            --script ${pkg_out}/home-screenshot.txt --data-dir ${pkg_out}/screenshot-data
            --assets ${KIRARU_ASSET_DIR} > ${pkg_out}/home-screenshot.log
    DEPENDS kiraru ${pkg_src}/home-screenshot.txt
    COMMENT "screenshot of the home screen")
  add_custom_target(screenshot ALL DEPENDS ${shot})
  foreach(content content_icons content_images content_fonts content_characters character_models
                  content_particles content_animals content_sounds content_voices model_art)
    if(TARGET ${content})
      add_dependencies(screenshot ${content})
    endif()
  endforeach()
endif()
