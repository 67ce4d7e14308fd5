# The Windows packages: a zip to unpack anywhere, and an NSIS installer
# that puts the same files into Program Files\DUPEREAP for all users, with
# an uninstaller in Add/Remove Programs.
#
# Both hold one flat folder: the programs, README.txt and LICENSE.txt. A
# Windows user runs the tool from where it lies (or adds that folder to the
# path), so there is no bin\ below it; the text files get .txt so that a
# double-click opens them. Man pages, the desktop entry and the icons are
# the Linux desktop's and stay out.
#
# As on Linux, everything packaged belongs to the component "dupereap".
set(installed_programs)
foreach(program dupereap dupereap-cli)
  if(TARGET ${program})
    list(APPEND installed_programs ${program})
  endif()
endforeach()
if(installed_programs)
  install(TARGETS ${installed_programs}
          RUNTIME DESTINATION . COMPONENT dupereap)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . RENAME README.txt
        COMPONENT dupereap)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt
        COMPONENT dupereap)

# An MSVC build needs the compiler's runtime DLLs beside the programs; the
# cross build links everything statically and needs none.
if(MSVC)
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_COMPONENT dupereap)
  include(InstallRequiredSystemLibraries)
endif()

# The window program over Qt needs Qt's DLLs and plugins beside it.
# windeployqt, from the Qt the build found, copies what dupereap.exe uses
# (with a MinGW Qt, MinGW's runtime DLLs too) into the installed folder, so
# that the zip and the installer run on a machine without Qt. Over the
# Win32 controls it needs nothing but the system's own DLLs.
if(TARGET dupereap AND DUPEREAP_CONTROLS STREQUAL "qt")
  find_program(DUPEREAP_WINDEPLOYQT windeployqt
               HINTS "${Qt6_DIR}/../../../bin" "${QT6_INSTALL_PREFIX}/bin")
  if(NOT DUPEREAP_WINDEPLOYQT)
    message(FATAL_ERROR "windeployqt not found beside Qt 6; the window's "
            "package would lack Qt's DLLs (set DUPEREAP_WINDEPLOYQT)")
  endif()
  install(CODE "
    execute_process(
      COMMAND \"${DUPEREAP_WINDEPLOYQT}\" --no-translations
              --dir \"\${CMAKE_INSTALL_PREFIX}\"
              \"\${CMAKE_INSTALL_PREFIX}/dupereap.exe\"
      COMMAND_ERROR_IS_FATAL ANY)"
    COMPONENT dupereap)
endif()

# The installer wants makensis; where it is missing the package step still
# makes the zip.
find_program(DUPEREAP_MAKENSIS makensis)
if(DUPEREAP_MAKENSIS)
  set(CPACK_GENERATOR ZIP NSIS)
else()
  message(STATUS "makensis not found: the package step makes the zip only")
  set(CPACK_GENERATOR ZIP)
endif()

set(CPACK_PACKAGE_NAME dupereap)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "DUPEREAP developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "deletes duplicate files against a reference folder")
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};dupereap;/")
set(CPACK_STRIP_FILES ON)
# The packages land in the build folder wherever cpack is started (-B still
# puts them elsewhere).
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

# One installed copy, whatever its version: a newer installer goes into the
# same folder and the same Add/Remove Programs entry.
set(CPACK_PACKAGE_INSTALL_DIRECTORY DUPEREAP)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY DUPEREAP)
set(CPACK_NSIS_PACKAGE_NAME DUPEREAP)
set(CPACK_NSIS_DISPLAY_NAME "DUPEREAP ${PROJECT_VERSION}")
# The installer is a 64-bit program, as the programs it installs are: it
# writes to the 64-bit registry and Program Files (a 32-bit one would go to
# WOW6432Node, and needs a 32-bit Wine besides to be tried here).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# The Start menu folder holds the uninstaller, and the window when there is
# one; the tool is started from a console.
if(TARGET dupereap)
  set(CPACK_PACKAGE_EXECUTABLES dupereap DUPEREAP)
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
  set(CPACK_NSIS_INSTALLED_ICON_NAME dupereap.exe)
else()
  set(CPACK_NSIS_INSTALLED_ICON_NAME dupereap-cli.exe)
endif()
include(CPack)

# Builds both packages, installs and uninstalls the installer under Wine
# and runs the installed tool (a cross build only; skipped without Wine).
if(DUPEREAP_TESTS AND CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX
   AND TARGET dupereap-cli)
  add_test(NAME package_windows
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/test-windows-package.sh
                   ${CMAKE_BINARY_DIR} --version ${PROJECT_VERSION})
  set_tests_properties(package_windows PROPERTIES
                       LABELS package SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
