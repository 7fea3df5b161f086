#pragma once
// The record of one library asset, the three word lists every part of the library filters by, the files the
// library holds for an asset and one use of an asset in a project. An asset's JSON form is its "meta.json"
// (ISO-8601 dates) and the engine's wire form; the date coding is the caller's choice.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/enum_words.h"
#include "core/time/date.h"
#include "media/analysis_model/analysis_results.h"

namespace corvelin {

class Obj;

enum class AssetKind { music, sfx, sticker, overlay, video, image, font, icon, logo, lut, title, transition };

template <>
struct EnumWords<AssetKind> {
  static constexpr std::string_view type_name = "AssetKind";
  static constexpr std::array words = {
      EnumWord<AssetKind>{AssetKind::music, "music"},     EnumWord<AssetKind>{AssetKind::sfx, "sfx"},
      EnumWord<AssetKind>{AssetKind::sticker, "sticker"}, EnumWord<AssetKind>{AssetKind::overlay, "overlay"},
      EnumWord<AssetKind>{AssetKind::video, "video"},     EnumWord<AssetKind>{AssetKind::image, "image"},
      EnumWord<AssetKind>{AssetKind::font, "font"},       EnumWord<AssetKind>{AssetKind::icon, "icon"},
      EnumWord<AssetKind>{AssetKind::logo, "logo"},       EnumWord<AssetKind>{AssetKind::lut, "lut"},
      EnumWord<AssetKind>{AssetKind::title, "title"},     EnumWord<AssetKind>{AssetKind::transition, "transition"},
  };
};

// Ordered from the first step to the furthest: a search may ask for one state or any further one.
enum class AssetState { remote, preview, original, normalised };

template <>
struct EnumWords<AssetState> {
  static constexpr std::string_view type_name = "AssetState";
  static constexpr std::array words = {
      EnumWord<AssetState>{AssetState::remote, "remote"},
      EnumWord<AssetState>{AssetState::preview, "preview"},
      EnumWord<AssetState>{AssetState::original, "original"},
      EnumWord<AssetState>{AssetState::normalised, "normalised"},
  };
};

// What the licence asks of the user.
enum class LicenceClass { noCredit, creditNeeded, subscription, aiGenerated, unknown };

template <>
struct EnumWords<LicenceClass> {
  static constexpr std::string_view type_name = "LicenceClass";
  static constexpr std::array words = {
      EnumWord<LicenceClass>{LicenceClass::noCredit, "noCredit"},
      EnumWord<LicenceClass>{LicenceClass::creditNeeded, "creditNeeded"},
      EnumWord<LicenceClass>{LicenceClass::subscription, "subscription"},
      EnumWord<LicenceClass>{LicenceClass::aiGenerated, "aiGenerated"},
      EnumWord<LicenceClass>{LicenceClass::unknown, "unknown"},
  };
};

// The files the library holds for an asset; what each text holds is the library's business.
struct AssetFiles {
  std::optional<std::string> folder;
  std::optional<std::string> original;    // as fetched
  std::optional<std::string> normalised;  // what the library made of it
  std::optional<std::string> thumbnail;
  std::optional<std::string> peaks;  // the waveform peaks file

  friend bool operator==(const AssetFiles&, const AssetFiles&) = default;
};

// The object of the present entries: "folder", "original", "normalised", "thumbnail", "peaks".
template <>
struct JsonCodec<AssetFiles> {
  static Result<AssetFiles, DecodeError> read(const Json& j);
  static Json write(const AssetFiles& files);
};

// How a document writes and reads its dates: meta.json takes ISO-8601 text in whole seconds
// (iso_date_json and Date::from_iso_json).
using AssetDateWriter = Json (*)(const Date&);
using AssetDateReader = Result<Date, DecodeError> (*)(const Json&);

inline Json iso_date_json(const Date& date) { return date.to_iso_json(); }

struct Asset {
  std::string id;           // "{provider}:{provider_id}", unique in the catalogue
  std::string provider;     // the providing source's id
  std::string provider_id;  // the provider's own id of the item
  AssetKind kind = AssetKind::image;
  std::string name;
  std::vector<std::string> tags;  // in the provider's order
  std::optional<std::string> summary;
  std::optional<double> duration;  // seconds
  std::optional<double> bpm;
  std::optional<std::string> musical_key;
  bool has_alpha = false;
  std::optional<std::int64_t> width;  // pixels
  std::optional<std::int64_t> height;
  std::optional<std::int64_t> size;   // bytes of the item's file, as reported
  std::optional<std::string> sha256;  // of the original file
  AssetState state = AssetState::remote;
  LicenceClass licence_class = LicenceClass::unknown;
  std::optional<std::string> credit_line;
  std::optional<std::string> preview_url;
  std::optional<std::string> thumbnail_url;
  std::optional<std::string> page_url;
  std::map<std::string, std::string> remote;  // provider-specific facts
  AssetFiles files;
  std::optional<Loudness> loudness;
  std::optional<double> popularity;  // higher is more popular
  Date added_at;
  Date updated_at;
  bool is_favourite = false;  // filled from the catalogue, never stored with the asset
  std::optional<Date> last_used;

  // A new remote record of unknown licence: the id made from the two, both dates one reading of the clock,
  // everything else empty, absent or false.
  static Asset create(std::string provider, std::string provider_id, AssetKind kind, std::string name);
  // "{provider}:{provider_id}", nothing escaped.
  static std::string make_id(std::string_view provider, std::string_view provider_id);
  // The two sides of the first ":", or none when there is no ":" or either side is empty.
  static std::optional<std::pair<std::string, std::string>> parse_id(std::string_view id);

  // The object of Asset's JSON keys; an absent optional value leaves its key out.
  static Json encode(const Asset& asset, AssetDateWriter write_date);
  // Reads the object key by key, stopping at the first failure: "provider", "providerID" and "kind" are
  // required; a missing id is made from the two, a missing name is the provider id, a missing "addedAt" is
  // now and a missing "updatedAt" is "addedAt".
  static Result<Asset, DecodeError> decode(const Json& json, AssetDateReader read_date);

  friend bool operator==(const Asset&, const Asset&) = default;
};

// An optional web address: absent or null gives none; a text passes through url_from_string and the
// record keeps the text it gives; a text it refuses fails with "Invalid URL string for key \"{key}\"".
Result<std::optional<std::string>, DecodeError> url_field(const Obj& object, std::string_view key);

// One placement of an asset into a project, as the catalogue's usage table keeps it.
struct AssetUsage {
  std::string asset_id;
  std::string project_id;
  std::optional<std::string> project_path;
  std::optional<std::string> media_id;
  std::optional<std::string> media_path;
  Date used_at;

  // The two ids, used now, the rest absent.
  static AssetUsage create(std::string asset_id, std::string project_id);

  friend bool operator==(const AssetUsage&, const AssetUsage&) = default;
};

}  // namespace corvelin
