/*
 * Reads and writes one library root's settings as JSON. Loading goes from a bounded read to
 * parsing to decoding, and a failure at any step gives the defaults for the whole record, so one
 * field of the wrong type discards its good neighbours too. Saving goes the other way and reports
 * its errors. Keys the codec does not know are not carried along, so a load followed by a save
 * drops them.
 */
#include "assets/asset_settings.h"

#include "core/files/atomic_write.h"
#include "core/files/read_whole_file.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

constexpr std::string_view kFileName = "settings.json";
// Three short fields; a larger file is not one of ours and reads as the defaults.
constexpr std::size_t kMaxFileSize = 1 << 20;

}  // namespace

Result<AssetSettings, DecodeError> JsonCodec<AssetSettings>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  AssetSettings settings;
  // The fallbacks come from the new object's own initialisers, so the defaults are stated once, in
  // the struct. TRY returns at the first field that fails.
  settings.icon_colour = TRY(o.get_or<std::string>("iconColour", settings.icon_colour));
  settings.preview_cache_limit = TRY(o.get_or<std::int64_t>("previewCacheLimit", settings.preview_cache_limit));
  settings.shared_library = TRY(o.opt<std::string>("sharedLibrary"));
  if (settings.shared_library && settings.shared_library->empty()) settings.shared_library.reset();
  return settings;
}

Json JsonCodec<AssetSettings>::write(const AssetSettings& settings) {
  return Json::from(ObjOut()
                        .put("iconColour", settings.icon_colour)
                        .put("previewCacheLimit", settings.preview_cache_limit)
                        .put_opt("sharedLibrary", settings.shared_library));
}

AssetSettings AssetSettings::load(const std::filesystem::path& root) {
  // The limit is 1048576 bytes; asking for one more lets a result of 1048577 show that the file is
  // too long, while one of exactly 1048576 still loads.
  auto bytes = read_file_up_to(root / kFileName, kMaxFileSize + 1);
  if (!bytes || bytes->size() > kMaxFileSize) return AssetSettings();
  auto json = parse_bytes(*bytes);
  if (!json) return AssetSettings();
  auto settings = from_json<AssetSettings>(*json);
  if (!settings) return AssetSettings();
  return std::move(settings).value();
}

Result<void, std::error_code> AssetSettings::save(const AssetSettings& settings, const std::filesystem::path& root) {
  std::error_code error;
  // create_directories makes each folder with 0777 before the process's mask.
  std::filesystem::create_directories(root, error);
  // Stops before the write, which needs the folder to exist.
  if (error) return unexpected(error);
  return write_atomically(to_pretty(to_json(settings)), root / kFileName);
}

}  // namespace corvelin
