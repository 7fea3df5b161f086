#pragma once
// Font files read once per path and shared by every face made from them, and what the first faces of a file
// are called.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "media/text/fonts/font.h"

namespace corvelin::text {

// The SFNT bytes of the file at `path` (WOFF unpacked), read on the first call for the path and shared after
// it. Null when the file cannot be read or its face 0 is not a font; such bytes are not kept, so a repaired
// file is read again.
FontData font_file(const std::filesystem::path& path);

// The path's font extension in lower case ("ttf", "otf", "ttc", "woff" or "woff2", written in any ASCII letter
// case); nothing for any other.
std::optional<std::string> font_extension(const std::filesystem::path& path);

// Drops the kept bytes of the path; faces made from them keep their copy alive.
void forget_font_file(const std::filesystem::path& path);

// The text of a name ID of a face in the file, English records first. Nothing when the face has no such name.
std::optional<std::string> face_name(std::span<const std::uint8_t> file, std::uint32_t face, std::uint16_t name_id);

struct FirstFace {
  std::string family;
  std::uint16_t weight = 400;  // 1 to 1000
  bool italic = false;
  bool operator==(const FirstFace&) const = default;
};

// The file's first face: its family, weight class and slant. Nothing when the file does not read or its
// first face has no family name.
std::optional<FirstFace> first_face_in_file(const std::filesystem::path& path);

// What one face of a file calls itself; an empty text where the face has no such name.
struct FaceNames {
  std::string postscript_name;
  std::string family;  // typographic family, else family
  bool operator==(const FaceNames&) const = default;
};

// Every face of the file in file order; empty when the file is not a font.
std::vector<FaceNames> faces_in_file(const std::filesystem::path& path);

// The families of the file's faces in file order (typographic family, else family), each once.
std::vector<std::string> families_in_file(const std::filesystem::path& path);

}  // namespace corvelin::text
