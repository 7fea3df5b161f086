# The built-in fonts, copied at build time from free fonts Debian packages install (scripts/debian-packages.txt),
# under the file names the program looks for. They go where the fonts folder search finds them from any
# executable of the tree: "Engine_ZevedoVurudi.bundle/Fonts" beside the top-level executables and in
# "Resources" beside the benchmark and fuzz folders ("../Resources" from theirs); an install puts them in
# "Resources" beside "bin".
#
#   Anton-Regular.ttf            Bebas Neue Regular (fonts-bebas-neue), a condensed display face
#   InstrumentSans-Variable.ttf  Inter, roman, variable weight 100-900 (fonts-inter-variable)
#   JetBrainsMono-Variable.ttf   JetBrains Mono Bold (fonts-jetbrains-mono; Debian ships static weights only)
#   TiltWarp-Variable.ttf        League Spartan Bold (fonts-league-spartan), the preset display face
set(CORVELIN_BUILT_IN_FONTS
  "Anton-Regular.ttf=/usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf"
  "InstrumentSans-Variable.ttf=/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf"
  "JetBrainsMono-Variable.ttf=/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Bold.ttf"
  "TiltWarp-Variable.ttf=/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf")

set(fonts_dirs ${PROJECT_BINARY_DIR}/Engine_ZevedoVurudi.bundle/Fonts
               ${PROJECT_BINARY_DIR}/Resources/Engine_ZevedoVurudi.bundle/Fonts)
set(font_outputs "")
set(font_commands "")
foreach(entry ${CORVELIN_BUILT_IN_FONTS})
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 name)
  list(GET pair 1 source)
  if(NOT EXISTS ${source})
    message(WARNING "Built-in font ${source} is missing (see scripts/debian-packages.txt); "
                    "section cards will draw in the system's faces.")
    continue()
  endif()
  foreach(dir ${fonts_dirs})
    list(APPEND font_outputs ${dir}/${name})
    add_custom_command(OUTPUT ${dir}/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${dir}/${name}
      DEPENDS ${source} VERBATIM)
  endforeach()
  install(FILES ${source} DESTINATION Resources/Engine_ZevedoVurudi.bundle/Fonts RENAME ${name})
endforeach()
add_custom_target(corvelin_built_in_fonts ALL DEPENDS ${font_outputs})
