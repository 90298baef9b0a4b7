# cpack -G DEB: one package, herd, whose dependencies dpkg-shlibdeps reads
# from the installed binaries, so it asks for Qt's runtime libraries and
# never for the -dev packages the build needed.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME herd)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "herd developers <herd-devel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "project the size of a herd year by year, in a console window")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "herd asks at which ages of the mother her first, second and third female\n\
calf and her first, second and third male calf are born, and for how many\n\
yearly time steps to project, and prints one row per year with the living\n\
females, the living males and the total. The window's text can be saved as\n\
a transcript and printed. herd-term runs the same dialogue on standard\n\
input and output, for pipes and scripts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugins at run time, so dpkg-shlibdeps cannot see
# them: the Wayland one is named here, the X11 one comes with libqt6gui6.
if(HERD_WITH_QT)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-wayland)
  # Qt's own dialogs (files, printing, the standard buttons) in the user's
  # language; herd runs in English without them.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Read by cpack itself: it sets the package's timestamps (see the file).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/HerdPackageTime.cmake)
set(CPACK_HERD_SOURCE_DIR ${PROJECT_SOURCE_DIR})
include(CPack)

# A stripped install (cpack's, or cmake --install --strip) also drops the
# compilers' version notes, as Debian's own packages do.
if(CMAKE_OBJCOPY)
  set(herd_programs herd-term)
  if(HERD_WITH_QT)
    list(APPEND herd_programs herd)
  endif()
  foreach(program ${herd_programs})
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endforeach()
endif()
