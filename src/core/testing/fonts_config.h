#pragma once
// For tests: the font configuration every test and every program a test starts draws with
// (testdata/fonts/fonts.conf), so pictures do not change with the fonts a machine has. It shows fontconfig only
// the fonts the set-up installs and the stock rules, never the machine's other fonts or its local and user
// configuration. CTest sets it for every test (FONTCONFIG_FILE); a test program started by hand sets it itself.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/testing/checkout.h"

namespace corvelin::checkout {

inline std::filesystem::path fonts_config() { return testdata() / "fonts/fonts.conf"; }

// Makes fonts_config() this process's font configuration unless the environment names one. Call it before
// anything asks fontconfig (the Qt application, the engine's font lookups), which reads the variable once.
inline void use_test_fonts_config() { setenv("FONTCONFIG_FILE", fonts_config().c_str(), 0); }

// Makes `folder` a font configuration folder of a machine with a font of its own: the system's configuration,
// plus a font no machine has (testdata/fonts/decoy.ttf, every character a box) put before every family a
// program asks for. As FONTCONFIG_PATH it adds the decoy to the system's search path, which the tests'
// configuration never reads; as FONTCONFIG_FILE (its fonts.conf) it shows the decoy wherever a picture's text
// comes from the machine's fonts. False when the files could not be written.
inline bool install_decoy_font(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::copy_file(testdata() / "fonts/decoy.ttf", folder / "decoy.ttf",
                                  std::filesystem::copy_options::overwrite_existing, error)) {
    return false;
  }
  std::ofstream config(folder / "fonts.conf");
  config
      << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
      << "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
      << "  <dir>" << folder.string() << "</dir>\n"
      << "  <match target=\"pattern\">\n"
      << "    <edit name=\"family\" mode=\"prepend_first\" binding=\"strong\"><string>Corvelin Decoy</string></edit>\n"
      << "  </match>\n</fontconfig>\n";
  return static_cast<bool>(config.flush());
}

}  // namespace corvelin::checkout
