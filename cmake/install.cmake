# What `cmake --install` puts under its prefix, laid out as the programs look for their parts from bin/: the
# application and its command-line tool in bin/, its two helpers in libexec/corvelin/ (found there first, else
# beside the application), ONNX Runtime in lib/corvelin/ (opened at run time as "../lib/corvelin/libonnxruntime.so"),
# the texts, fonts and sounds in share/corvelin/ (app_resources.cmake and built_in_fonts.cmake add theirs), and the
# desktop's entry with the project package's type, the link scheme and the icon. The installed programs keep no path
# into the build tree: every corvelin library is linked in statically and the runtime is found relative to bin/.
install(TARGETS corvelin-app nimbrello RUNTIME DESTINATION bin)
install(TARGETS nimbrello-prompter corvelin-web-relay RUNTIME DESTINATION libexec/corvelin)
install(FILES ${onnxruntime_library} DESTINATION lib/corvelin)
list(TRANSFORM CORVELIN_BUILTIN_SOUNDS PREPEND ${PROJECT_SOURCE_DIR}/resources/sounds/ OUTPUT_VARIABLE builtin_sounds)
install(FILES ${builtin_sounds} DESTINATION share/corvelin/Engine_EngineAssets.bundle/Sounds)
install(FILES ${PROJECT_SOURCE_DIR}/resources/linux/corvelin-app.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/linux/corvelin-app.xml DESTINATION share/mime/packages)
install(FILES ${PROJECT_SOURCE_DIR}/resources/linux/corvelin-app.svg DESTINATION share/icons/hicolor/scalable/apps)

# The installed program starts from a prefix of its own with no build tree in reach: the install is made into
# a scratch folder and the program run from there, its helpers and runtime found where the install put them.
if(CORVELIN_TESTS AND NOT CORVELIN_SANITIZE)
  add_test(NAME Install.TheInstalledProgramStartsFromItsPrefix
           COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/install-check.sh ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR})
  set_tests_properties(Install.TheInstalledProgramStartsFromItsPrefix PROPERTIES
    LABELS install TIMEOUT 180 ENVIRONMENT "${CORVELIN_TEST_ENVIRONMENT}" FAIL_REGULAR_EXPRESSION "SKIPPED")
endif()
