#pragma once
// For tests of fontconfig lookups: a configuration of its own over copies of DejaVu faces in a temporary
// folder, so answers never depend on the fonts a machine has. fontconfig reads FONTCONFIG_FILE once, on the
// first lookup of the process: call `use_test_font_config` before any.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/text/testing/test_fonts.h"

namespace corvelin::text::test_fonts {

// Writes a configuration in `folder` whose fonts are copies of the named DejaVu files, with "sans-serif" and
// "monospace" taken by the given families; returns the configuration file.
inline std::filesystem::path write_font_config(const std::filesystem::path& folder,
                                               const std::vector<std::string>& dejavu_files,
                                               const std::string& sans_serif, const std::string& monospace) {
  std::filesystem::create_directories(folder / "fonts");
  for (const auto& name : dejavu_files)
    std::filesystem::copy_file(kDejaVuFolder / name, folder / "fonts" / name,
                               std::filesystem::copy_options::overwrite_existing);
  const auto file = folder / "fonts.conf";
  std::ofstream(file) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                      << "<dir>" << (folder / "fonts").string() << "</dir>\n"
                      << "<cachedir>" << (folder / "cache").string() << "</cachedir>\n"
                      << "<alias><family>sans-serif</family><prefer><family>" << sans_serif
                      << "</family></prefer></alias>\n"
                      << "<alias><family>monospace</family><prefer><family>" << monospace
                      << "</family></prefer></alias>\n</fontconfig>\n";
  return file;
}

// The process's test configuration: DejaVu Sans (regular and bold) and DejaVu Sans Mono. Returns a folder
// outside it holding DejaVu Serif (regular and bold), for tests that register files.
inline const std::filesystem::path& use_test_font_config() {
  struct Folder {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("corvelin-fontconfig-" + std::to_string(::getpid()));
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(root, ignored);
    }
  };
  static const Folder folder;
  static const std::filesystem::path outside = [] {
    const auto& root = folder.root;
    std::filesystem::remove_all(root);
    const auto file = write_font_config(root, {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"},
                                        "DejaVu Sans", "DejaVu Sans Mono");
    ::setenv("FONTCONFIG_FILE", file.c_str(), 1);
    std::filesystem::create_directories(root / "outside");
    for (const char* name : {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"})
      std::filesystem::copy_file(kDejaVuFolder / name, root / "outside" / name);
    return root / "outside";
  }();
  return outside;
}

}  // namespace corvelin::text::test_fonts
