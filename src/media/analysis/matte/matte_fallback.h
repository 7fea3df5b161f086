#pragma once
// Why a person matte was made by the system's segmentation instead of the matting model, kept as
// "fallback.json" beside the matte. The model's stamp at that moment lets a later look see that the model has
// been installed or replaced since, so the matte is made again with it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/json/json_codec.h"
#include "core/result.h"

namespace corvelin {

struct MatteFallback {
  static constexpr std::string_view file_name = "fallback.json";

  std::string model;   // the model store's stamp when the fallback was decided; "absent" when no file was there
  std::string reason;  // why the model was not used, a whole sentence

  // The fallback in the folder's "fallback.json"; none when the file is missing, unreadable, not JSON or lacks
  // either key.
  static std::optional<MatteFallback> read(const std::filesystem::path& folder);
  // The compact JSON text to the folder's "fallback.json", replacing any file there.
  static Result<void, std::error_code> write(const MatteFallback& fallback, const std::filesystem::path& folder);
  // Both keys required.
  static Result<MatteFallback, DecodeError> from_json(const Json& json);

  friend bool operator==(const MatteFallback&, const MatteFallback&) = default;
};

// "model" and "reason", both required texts.
template <>
struct JsonCodec<MatteFallback> {
  static Result<MatteFallback, DecodeError> read(const Json& j);
  static Json write(const MatteFallback& fallback);
};

}  // namespace corvelin
