#pragma once
// For tests: the media items, kit pins and folders the Library's tests build their projects from.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/kit/kit.h"
#include "core/model/media_item.h"
#include "core/model/project.h"
#include "core/testing/checkout.h"
#include "core/time/time.h"

namespace corvelin::app::library_tabs::testing {

inline MediaItem media(std::string id, std::string path, MediaKind kind, MediaRole role,
                       std::optional<double> seconds = std::nullopt) {
  MediaItem item = MediaItem::with_id(std::move(id), std::move(path), kind, role);
  if (seconds) item.duration = Time::from_seconds(*seconds);
  item.hasVideo = kind == MediaKind::video;
  item.hasAudio = kind != MediaKind::image;
  return item;
}

inline void write_text(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

struct PinnedSound {
  std::string role;
  std::string file;  // inside the version folder
  double level = 0;
};

// A kit version "Acme" 2 pinned at ".kit/acme/2" below `folder` with the sounds (each a copy of a real AAC file),
// and the project's link to it.
inline void pin_kit(const std::filesystem::path& folder, Project& project, const std::vector<PinnedSound>& sounds) {
  const std::filesystem::path version = folder / ".kit/acme/2";
  write_text(version / "kit.json", R"({"id":"acme","name":"Acme","version":2})");
  std::string listed;
  for (const PinnedSound& sound : sounds) {
    if (!listed.empty()) listed += ",";
    listed += fmt::format(R"("{}":{{"file":"{}","level":{}}})", sound.role, sound.file, sound.level);
    std::filesystem::create_directories((version / sound.file).parent_path());
    std::filesystem::copy_file(checkout::testdata() / "media/sound_aac.m4a", version / sound.file,
                               std::filesystem::copy_options::overwrite_existing);
  }
  write_text(version / "settings.json", fmt::format(R"({{"sounds":{{{}}}}})", listed));
  KitRef kit;
  kit.id = "acme";
  kit.name = "Acme";
  kit.version = 2;
  kit.path = ".kit/acme/2";
  project.metadata[std::string(kKitMetadataKey)] = kit.metadata_value();
}

// The overlays folder of this test process, holding only the amber leak's movie (a real H.264 file). The program
// looks for its overlays once, so every test that may ask calls this first; the folder goes when the process ends.
inline const std::filesystem::path& overlays_folder() {
  struct Folder {
    std::filesystem::path path;
    Folder() : path(std::filesystem::temp_directory_path() / fmt::format("corvelin-overlays-{}", ::getpid())) {
      std::filesystem::create_directories(path);
      std::filesystem::copy_file(checkout::testdata() / "media/frame_index_h264.mp4", path / "amber-leak.mp4",
                                 std::filesystem::copy_options::overwrite_existing);
      ::setenv("CORVELIN_OVERLAYS", path.c_str(), 1);
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

}  // namespace corvelin::app::library_tabs::testing
