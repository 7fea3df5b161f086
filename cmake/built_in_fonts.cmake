# The built-in fonts, made at build time from the web font packages scripts/setup.sh fetches into the font
# package cache (pinned with their integrity hashes in scripts/fontsource-packages.txt; nothing is downloaded
# here). Each package's latin-subset WOFF file becomes the plain font file the program looks for, through the
# project's own WOFF converter (tools/woff_to_sfnt.cpp), and each font's licence goes beside it. They go where
# the fonts folder search finds them from any executable of the tree: "Engine_ZevedoVurudi.bundle/Fonts"
# beside the top-level executables and in "Resources" beside the benchmark and fuzz folders ("../Resources" from
# theirs); an install puts them in "Resources" beside "bin".
#
# The packages hold static weights only (their variable fonts come as WOFF2 alone), so each "Variable" file is
# the one weight the cards draw it in, and a weight setting has no axis to act on:
#   Anton-Regular.ttf            Anton Regular
#   InstrumentSans-Variable.ttf  Instrument Sans SemiBold (600: the kicker and subtitle)
#   JetBrainsMono-Variable.ttf   JetBrains Mono Bold (700: the number badge; the count's 500 draws in it too)
#   TiltWarp-Variable.ttf        Tilt Warp Regular, the preset display face
set(CORVELIN_BUILT_IN_FONTS
  "Anton-Regular.ttf|@fontsource/anton|anton-latin-400-normal.woff"
  "InstrumentSans-Variable.ttf|@fontsource/instrument-sans|instrument-sans-latin-600-normal.woff"
  "JetBrainsMono-Variable.ttf|@fontsource/jetbrains-mono|jetbrains-mono-latin-700-normal.woff"
  "TiltWarp-Variable.ttf|@fontsource/tilt-warp|tilt-warp-latin-400-normal.woff")

corvelin_setup_cache(CORVELIN_FONT_PACKAGES font-packages
                     "The font package cache scripts/setup.sh fills (the built-in fonts are made from it)")

# Package name -> pinned version, from the list the set-up script fetches.
set(pins_file ${PROJECT_SOURCE_DIR}/scripts/fontsource-packages.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pins_file})
file(STRINGS ${pins_file} pins REGEX "^@")
foreach(pin ${pins})
  string(REGEX REPLACE "[ \t]+" ";" fields "${pin}")
  list(GET fields 0 package)
  list(GET fields 1 version)
  set(font_package_version_${package} ${version})
endforeach()

# The cached tarball of a pinned font package (`out` is empty when it is not pinned or not in the cache).
function(corvelin_font_package_tarball package out)
  set(version ${font_package_version_${package}})
  string(REGEX REPLACE "^@" "" file ${package})
  string(REPLACE "/" "-" file ${file})
  set(tarball ${CORVELIN_FONT_PACKAGES}/${file}-${version}.tgz)
  if(version AND EXISTS ${tarball})
    set(${out} ${tarball} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

add_executable(corvelin_woff_to_sfnt EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tools/woff_to_sfnt.cpp
               ${PROJECT_SOURCE_DIR}/src/woff/woff.cpp)
target_include_directories(corvelin_woff_to_sfnt PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(corvelin_woff_to_sfnt PRIVATE ${CORVELIN_WARNINGS})
target_link_libraries(corvelin_woff_to_sfnt PRIVATE corvelin::core_files ZLIB::ZLIB)

set(fonts_work ${PROJECT_BINARY_DIR}/built_in_fonts)
set(fonts_dirs ${PROJECT_BINARY_DIR}/Engine_ZevedoVurudi.bundle/Fonts
               ${PROJECT_BINARY_DIR}/Resources/Engine_ZevedoVurudi.bundle/Fonts)
set(font_outputs "")
foreach(entry ${CORVELIN_BUILT_IN_FONTS})
  string(REPLACE "|" ";" fields ${entry})
  list(GET fields 0 name)
  list(GET fields 1 package)
  list(GET fields 2 woff)
  corvelin_font_package_tarball(${package} tarball)
  if(NOT tarball)
    message(WARNING "Font package ${package} is not in ${CORVELIN_FONT_PACKAGES} (run scripts/setup.sh); "
                    "cards draw without ${name}, in the system's faces.")
    continue()
  endif()
  string(REGEX REPLACE "-[^-]*$" "" family ${name})
  set(unpacked ${fonts_work}/${family})
  set(licence_name ${family}-LICENSE.txt)
  add_custom_command(OUTPUT ${unpacked}/package/files/${woff} ${unpacked}/package/LICENSE
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${unpacked}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${unpacked}
    COMMAND ${CMAKE_COMMAND} -E chdir ${unpacked} ${CMAKE_COMMAND} -E tar xzf ${tarball} --touch package/files/${woff} package/LICENSE
    DEPENDS ${tarball} VERBATIM)
  add_custom_command(OUTPUT ${fonts_work}/${name}
    COMMAND corvelin_woff_to_sfnt ${unpacked}/package/files/${woff} ${fonts_work}/${name}
    DEPENDS corvelin_woff_to_sfnt ${unpacked}/package/files/${woff} VERBATIM)
  foreach(dir ${fonts_dirs})
    list(APPEND font_outputs ${dir}/${name} ${dir}/${licence_name})
    add_custom_command(OUTPUT ${dir}/${name} ${dir}/${licence_name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${fonts_work}/${name} ${dir}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy ${unpacked}/package/LICENSE ${dir}/${licence_name}
      DEPENDS ${fonts_work}/${name} ${unpacked}/package/LICENSE VERBATIM)
  endforeach()
  install(FILES ${fonts_work}/${name} DESTINATION share/corvelin/Engine_ZevedoVurudi.bundle/Fonts)
  install(FILES ${unpacked}/package/LICENSE DESTINATION share/corvelin/Engine_ZevedoVurudi.bundle/Fonts
          RENAME ${licence_name})
endforeach()
add_custom_target(corvelin_built_in_fonts ALL DEPENDS ${font_outputs})
