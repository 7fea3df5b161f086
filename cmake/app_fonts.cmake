# The application's seven fonts, compiled into corvelin-app: the interface face Funnel Display in six weights
# and the monospace Sometype Mono. They are made at build time from the web font packages scripts/setup.sh
# fetches into the font package cache (pinned in scripts/fontsource-packages.txt; nothing is downloaded here):
# each package's latin-subset WOFF file goes through the project's WOFF converter into a plain font file, and
# the files, with each family's licence (the SIL Open Font License travels with the fonts), become byte arrays
# in a generated source (cmake/embed_files.cmake). Sometype Mono's package holds its variable font as WOFF2
# only, so its static Regular is the one shipped. Without a package the build warns and the program runs
# with the faces it has; its fonts line at start says which resolve.
#
# The packages name each weight as a family of its own ("Funnel Display Light"); the converter gives every
# file its typographic family and style names, so the six weights are one family again.
set(CORVELIN_APP_FONTS
  "FunnelDisplay-Light.ttf|@fontsource/funnel-display|funnel-display-latin-300-normal.woff|Light"
  "FunnelDisplay-Regular.ttf|@fontsource/funnel-display|funnel-display-latin-400-normal.woff|Regular"
  "FunnelDisplay-Medium.ttf|@fontsource/funnel-display|funnel-display-latin-500-normal.woff|Medium"
  "FunnelDisplay-SemiBold.ttf|@fontsource/funnel-display|funnel-display-latin-600-normal.woff|SemiBold"
  "FunnelDisplay-Bold.ttf|@fontsource/funnel-display|funnel-display-latin-700-normal.woff|Bold"
  "FunnelDisplay-ExtraBold.ttf|@fontsource/funnel-display|funnel-display-latin-800-normal.woff|ExtraBold"
  "SometypeMono-Regular.ttf|@fontsource/sometype-mono|sometype-mono-latin-400-normal.woff|Regular")

set(app_fonts_work ${PROJECT_BINARY_DIR}/app_fonts)
set(app_fonts_dir ${app_fonts_work}/embedded)
set(app_font_outputs "")
set(app_fonts_missing "")
set(app_font_families "")
foreach(entry ${CORVELIN_APP_FONTS})
  string(REPLACE "|" ";" fields ${entry})
  list(GET fields 0 name)
  list(GET fields 1 package)
  list(GET fields 2 woff)
  list(GET fields 3 style)
  corvelin_font_package_tarball(${package} tarball)
  if(NOT tarball)
    list(APPEND app_fonts_missing ${name})
    continue()
  endif()
  string(REGEX REPLACE "-[^-]*$" "" family ${name})
  set(unpacked ${app_fonts_work}/${family})
  string(REGEX REPLACE "([a-z])([A-Z])" "\\1 \\2" family_name ${family})  # "FunnelDisplay" is "Funnel Display"
  add_custom_command(OUTPUT ${unpacked}/package/files/${woff}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${unpacked}
    COMMAND ${CMAKE_COMMAND} -E chdir ${unpacked} ${CMAKE_COMMAND} -E tar xzf ${tarball} --touch package/files/${woff}
    DEPENDS ${tarball} VERBATIM)
  add_custom_command(OUTPUT ${app_fonts_dir}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${app_fonts_dir}
    COMMAND corvelin_woff_to_sfnt ${unpacked}/package/files/${woff} ${app_fonts_dir}/${name} ${family_name} ${style}
    DEPENDS corvelin_woff_to_sfnt ${unpacked}/package/files/${woff} VERBATIM)
  list(APPEND app_font_outputs ${app_fonts_dir}/${name})
  if(NOT family IN_LIST app_font_families)
    list(APPEND app_font_families ${family})
    add_custom_command(OUTPUT ${app_fonts_dir}/${family}-LICENSE.txt
      COMMAND ${CMAKE_COMMAND} -E make_directory ${app_fonts_dir} ${unpacked}
      COMMAND ${CMAKE_COMMAND} -E chdir ${unpacked} ${CMAKE_COMMAND} -E tar xzf ${tarball} package/LICENSE
      COMMAND ${CMAKE_COMMAND} -E copy ${unpacked}/package/LICENSE ${app_fonts_dir}/${family}-LICENSE.txt
      DEPENDS ${tarball} VERBATIM)
    list(APPEND app_font_outputs ${app_fonts_dir}/${family}-LICENSE.txt)
  endif()
endforeach()
if(app_fonts_missing)
  message(WARNING "Font packages are missing from ${CORVELIN_FONT_PACKAGES} (run scripts/setup.sh): corvelin-app is "
                  "built without ${app_fonts_missing} and draws in the system's faces instead.")
endif()

set(app_fonts_source ${CMAKE_CURRENT_BINARY_DIR}/generated/app_font_table.cpp)
add_custom_command(OUTPUT ${app_fonts_source}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${app_fonts_dir}
  COMMAND ${CMAKE_COMMAND} -DINPUT_DIR=${app_fonts_dir} -DOUTPUT=${app_fonts_source}
          -DHEADER=ui/text/app_font_table.h -DFUNCTION=app_font_table -P ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
  DEPENDS ${app_font_outputs} ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
  COMMENT "Embedding the application's fonts"
  VERBATIM)
target_sources(corvelin_app PRIVATE ${app_fonts_source})
# The teleprompter helper draws its count-down button in the application's face too.
target_sources(corvelin_prompter PRIVATE ${app_fonts_source})
