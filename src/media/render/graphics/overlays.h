#pragma once
// The built-in overlay clips (light leaks and film textures): a fixed catalogue compiled in, and the folder
// beside the program that holds their movies and posters, when the build ships one.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/model/picture_words.h"

namespace corvelin::overlays {

enum class OverlayKind { lightLeak, filmTexture };

// "Light leak" or "Film texture".
std::string_view label(OverlayKind kind);

struct Overlay {
  std::string_view id;  // the identifier and the files' stem
  std::string_view name;
  std::string_view description;
  double length = 0;  // seconds, of the clip made when it is placed
  double opacity = 1;
  BlendMode blend = BlendMode::normal;
  OverlayKind kind = OverlayKind::lightLeak;

  // "{id}.mp4".
  std::string file_name() const;
  // The movie in the overlays folder, when it is a regular file there now.
  std::optional<std::filesystem::path> file() const;
  // "posters/{id}.png" and "posters/{id}.gif" in the overlays folder, when each is a regular file there now.
  std::optional<std::filesystem::path> poster() const;
  std::optional<std::filesystem::path> moving_poster() const;
  // Where the movie goes inside a project folder: "assets/overlays/{id}.mp4".
  std::string project_path() const;
  // "{name} ({label in lower case}), by Nimbrello. {note}".
  std::string credit() const;
};

// The ten entries, light leaks first.
std::span<const Overlay> all();
// The entry with exactly this id, letter case included.
const Overlay* find(std::string_view id);

// The overlays folder, searched once per process: beside the executable, then `CORVELIN_OVERLAYS`.
const std::optional<std::filesystem::path>& folder();
// The search behind `folder`: "../Resources/Overlays" and "Overlays" beside the executable's folder, then the
// override; a folder qualifies when the first entry's movie is a regular file in it.
std::optional<std::filesystem::path> folder_for(const std::optional<std::filesystem::path>& executable,
                                                const std::optional<std::string>& override_text);

}  // namespace corvelin::overlays
