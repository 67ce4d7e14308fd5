# The window program over the Win32 controls (ui/win32): its program tests
# and the window's tests, a GoogleTest program that makes Form1 in its own
# process over temporary drives and drives it by the keyboard. In the cross
# build every test runs under Wine (scripts/wine-run.sh); the window's need
# a display, which scripts/wine-window-tests.sh gives them (a private Xvfb),
# so they carry the label `window` and run through that script.
# The program's icon MAINICON, from the resource script.
enable_language(RC)
target_sources(dupereap PRIVATE dupereap.rc)
set_property(SOURCE dupereap.rc APPEND PROPERTY OBJECT_DEPENDS
             ${PROJECT_SOURCE_DIR}/packaging/dupereap.ico)
set_property(SOURCE dupereap.rc APPEND PROPERTY INCLUDE_DIRECTORIES
             ${PROJECT_SOURCE_DIR}/packaging)

if(NOT DUPEREAP_TESTS)
  return()
endif()

# --help and --version answer without a window; another double-dash option
# is refused before the window opens.
add_test(NAME WindowProgram.Help COMMAND dupereap --help)
# Windows' own text: no --trash, no Qt.
set_tests_properties(WindowProgram.Help PROPERTIES
                     PASS_REGULAR_EXPRESSION "Usage: dupereap"
                     FAIL_REGULAR_EXPRESSION "--trash|Qt")
add_test(NAME WindowProgram.Version COMMAND dupereap --version)
# Windows ends the line with a carriage return too.
set_tests_properties(WindowProgram.Version PROPERTIES
                     PASS_REGULAR_EXPRESSION "^dupereap ${PROJECT_VERSION}\r?\n$")
add_test(NAME WindowProgram.UnknownOptionRefused
         COMMAND dupereap --frobnicate)
set_tests_properties(WindowProgram.UnknownOptionRefused PROPERTIES
                     PASS_REGULAR_EXPRESSION "dupereap: unknown option: --frobnicate")
add_test(NAME WindowProgram.TrashRefused COMMAND dupereap --trash)
set_tests_properties(WindowProgram.TrashRefused PROPERTIES
                     PASS_REGULAR_EXPRESSION "--trash is not available on Windows")

# The language: a locale variable decides where one is set; with none (as a
# Windows user has it) the user's display language, English for Wine's
# default user.
add_test(NAME WindowProgram.HelpInEnglishWithoutLocaleVariables
         COMMAND ${CMAKE_COMMAND} -E env --unset=LC_ALL --unset=LC_MESSAGES
                 --unset=LANG --unset=LANGUAGE
                 ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:dupereap> --help)
set_tests_properties(WindowProgram.HelpInEnglishWithoutLocaleVariables PROPERTIES
                     PASS_REGULAR_EXPRESSION "folder \\(Reference\\)"
                     FAIL_REGULAR_EXPRESSION "比較元")
add_test(NAME WindowProgram.HelpInJapaneseUnderTheCLocale
         COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C LANGUAGE=en
                 ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:dupereap> --help)
set_tests_properties(WindowProgram.HelpInJapaneseUnderTheCLocale PROPERTIES
                     PASS_REGULAR_EXPRESSION "folder \\(比較元\\)"
                     FAIL_REGULAR_EXPRESSION "Reference\\)")

add_executable(win32_window_tests win32_form1_test.cpp)
dupereap_layers(win32_window_tests ${DUPEREAP_WINDOW} dos/testing)
target_link_libraries(win32_window_tests PRIVATE dupereap_form1
                      dupereap_dos_testing GTest::gtest GTest::gtest_main)
# The tests run one at a time (one display, one keyboard focus), each in a
# program of its own.
# They run in a Wine desktop on the display, in the build folder's Wine
# prefix wineprefix-window (scripts/wine-run.sh).
gtest_discover_tests(win32_window_tests DISCOVERY_MODE PRE_TEST
                     DISCOVERY_TIMEOUT 120
                     PROPERTIES LABELS window RUN_SERIAL TRUE TIMEOUT 120
                                ENVIRONMENT DUPEREAP_WINE_DESKTOP=800x600)
