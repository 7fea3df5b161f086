#pragma once
// Still images probed from their own headers (PNG, JPEG, GIF, WebP, TIFF), with the EXIF reader for the
// orientation and the maker note's content identifier.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "core/result.h"
#include "media/io/facts/media_error.h"
#include "media/io/facts/media_probe.h"

namespace corvelin::av::platform {

struct StillFacts {
  std::uint64_t width = 0, height = 0;  // as stored
  std::optional<std::uint32_t> orientation;
  bool has_alpha = false;
  std::optional<std::string> content_identifier;

  friend bool operator==(const StillFacts&, const StillFacts&) = default;
};

// The facts of the first bytes of a still; none when no reader here knows the format or its header lies.
std::optional<StillFacts> still_facts(std::span<const std::uint8_t> head);

enum class StillFormat { png, jpeg, gif, webp, tiff, heif };

// The still format whose signature the bytes open with (HEIF: an HEVC still or image sequence, or a general
// image brand); none for any other.
std::optional<StillFormat> still_format(std::span<const std::uint8_t> head);

// Kind image, its size turned by an orientation of 5 to 8; "no image decoder here can read it" otherwise.
Result<MediaProbe, MediaError> probe_image(const std::filesystem::path& path);

// The maker note's content identifier of a still; an empty text counts as none.
std::optional<std::string> still_content_identifier(const std::filesystem::path& path);

}  // namespace corvelin::av::platform
