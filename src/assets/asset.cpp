/*
 * Builds asset records and their ids, and carries the records to JSON and back. Reading asks an
 * Obj for one key after another, and TRY hands the first failure straight to the caller, so a
 * half-read record never gets out. The date form comes in as a function pointer, so a record
 * survives the round trip only when encode and decode are given a matching pair. Nothing ties the
 * key texts of the two directions together: a key changed in one has to be changed in the other.
 */
#include "assets/asset.h"

#include <fmt/format.h>

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "media/io/net/url_text.h"

namespace corvelin {

Result<AssetFiles, DecodeError> JsonCodec<AssetFiles>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  AssetFiles files;
  files.folder = TRY(o.opt<std::string>("folder"));
  files.original = TRY(o.opt<std::string>("original"));
  files.normalised = TRY(o.opt<std::string>("normalised"));
  files.thumbnail = TRY(o.opt<std::string>("thumbnail"));
  files.peaks = TRY(o.opt<std::string>("peaks"));
  return files;
}

// An absent entry leaves no key, so an AssetFiles with nothing set becomes an empty object, which
// read turns back into an equal value.
Json JsonCodec<AssetFiles>::write(const AssetFiles& files) {
  return Json::from(ObjOut()
                        .put_opt("folder", files.folder)
                        .put_opt("original", files.original)
                        .put_opt("normalised", files.normalised)
                        .put_opt("thumbnail", files.thumbnail)
                        .put_opt("peaks", files.peaks));
}

Asset Asset::create(std::string provider, std::string provider_id, AssetKind kind, std::string name) {
  Asset asset;
  // This has to come before the moves below, which leave both strings with unspecified contents.
  asset.id = make_id(provider, provider_id);
  asset.provider = std::move(provider);
  asset.provider_id = std::move(provider_id);
  asset.kind = kind;
  asset.name = std::move(name);
  asset.added_at = Date::now();
  asset.updated_at = asset.added_at;
  return asset;
}

// The provider must hold no ":" if parse_id is to undo this: "a:b" with "c" gives "a:b:c", which
// splits back into "a" and "b:c". A ":" in the provider's own id does no harm.
std::string Asset::make_id(std::string_view provider, std::string_view provider_id) {
  return fmt::format("{}:{}", provider, provider_id);
}

std::optional<std::pair<std::string, std::string>> Asset::parse_id(std::string_view id) {
  const std::size_t colon = id.find(':');
  // With "pix:" the colon is at 3 and the size is 4, so the right side is empty; with ":7" the
  // colon is at 0. Both give none, while "icons:set:home" gives "icons" and "set:home".
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == id.size()) return std::nullopt;
  return std::pair{std::string(id.substr(0, colon)), std::string(id.substr(colon + 1))};
}

Result<std::optional<std::string>, DecodeError> url_field(const Obj& object, std::string_view key) {
  const std::optional<std::string> text = TRY(object.opt<std::string>(key));
  // Only a missing value ends here. An empty text is still a text and goes on to url_from_string.
  if (!text) return std::optional<std::string>();
  if (std::optional<std::string> url = net::url_from_string(*text)) return url;
  return unexpected(DecodeError::create(fmt::format("Invalid URL string for key \"{}\"", key)).at(key));
}

Json Asset::encode(const Asset& a, AssetDateWriter write_date) {
  ObjOut out;
  out.put("id", a.id)
      .put("provider", a.provider)
      .put("providerID", a.provider_id)
      .put("kind", a.kind)
      .put("name", a.name)
      .put("tags", a.tags)
      .put_opt("summary", a.summary)
      .put_opt("duration", a.duration)
      .put_opt("bpm", a.bpm)
      .put_opt("musicalKey", a.musical_key)
      .put("hasAlpha", a.has_alpha)
      .put_opt("width", a.width)
      .put_opt("height", a.height)
      .put_opt("size", a.size)
      .put_opt("sha256", a.sha256)
      .put("state", a.state)
      .put("licenceClass", a.licence_class)
      .put_opt("creditLine", a.credit_line)
      .put_opt("previewURL", a.preview_url)
      .put_opt("thumbnailURL", a.thumbnail_url)
      .put_opt("pageURL", a.page_url)
      .put("remote", a.remote)
      .put("files", a.files)
      .put_opt("loudness", a.loudness)
      .put_opt("popularity", a.popularity)
      .put_json("addedAt", write_date(a.added_at))
      .put_json("updatedAt", write_date(a.updated_at))
      .put("isFavourite", a.is_favourite);
  // The writer takes a Date and not an optional one, so the absent case is handled here and leaves
  // the key out.
  if (a.last_used) out.put_json("lastUsed", write_date(*a.last_used));
  return Json::from(std::move(out));
}

Result<Asset, DecodeError> Asset::decode(const Json& json, AssetDateReader read_date) {
  const Obj o = TRY(Obj::of(json));
  // A present, non-null date goes through the document's reader, its failure naming the key.
  const auto date_at = [&](std::string_view key) -> Result<std::optional<Date>, DecodeError> {
    // A missing key gives a null pointer and an explicit null gives a null value; both count as no
    // date, so each caller picks its own fallback.
    const Json* value = o.raw(key);
    if (!value || value->is_null()) return std::optional<Date>();
    auto date = read_date(*value);
    // The reader sees only the value, so the key is added to its error here.
    if (!date) return unexpected(std::move(date).error().at(key));
    return std::optional<Date>(*date);
  };

  Asset a;
  a.provider = TRY(o.req<std::string>("provider"));
  a.provider_id = TRY(o.req<std::string>("providerID"));
  // The fallback reads the provider and its id from the record, so the two lines above must stay
  // first: "pix" and "42" without an id give "pix:42". An id that is present is kept as it stands,
  // without comparing it with the two.
  a.id = TRY(o.get_or<std::string>("id", [&] { return make_id(a.provider, a.provider_id); }));
  const std::optional<Date> added_at = TRY(date_at("addedAt"));
  a.added_at = added_at ? *added_at : Date::now();
  // Without a kind the read fails; the struct's default of image is not used as a fallback.
  a.kind = TRY(o.req<AssetKind>("kind"));
  a.name = TRY(o.get_or<std::string>("name", a.provider_id));
  a.tags = TRY(o.get_or<std::vector<std::string>>("tags", std::vector<std::string>()));
  a.summary = TRY(o.opt<std::string>("summary"));
  a.duration = TRY(o.opt<double>("duration"));
  a.bpm = TRY(o.opt<double>("bpm"));
  a.musical_key = TRY(o.opt<std::string>("musicalKey"));
  a.has_alpha = TRY(o.get_or<bool>("hasAlpha", false));
  a.width = TRY(o.opt<std::int64_t>("width"));
  a.height = TRY(o.opt<std::int64_t>("height"));
  a.size = TRY(o.opt<std::int64_t>("size"));
  a.sha256 = TRY(o.opt<std::string>("sha256"));
  a.state = TRY(o.get_or<AssetState>("state", AssetState::remote));
  a.licence_class = TRY(o.get_or<LicenceClass>("licenceClass", LicenceClass::unknown));
  a.credit_line = TRY(o.opt<std::string>("creditLine"));
  a.preview_url = TRY(url_field(o, "previewURL"));
  a.thumbnail_url = TRY(url_field(o, "thumbnailURL"));
  a.page_url = TRY(url_field(o, "pageURL"));
  a.remote = TRY(o.get_or<std::map<std::string, std::string>>("remote", std::map<std::string, std::string>()));
  a.files = TRY(o.get_or<AssetFiles>("files", AssetFiles()));
  a.loudness = TRY(o.opt<Loudness>("loudness"));
  a.popularity = TRY(o.opt<double>("popularity"));
  // This needs the settled added_at. When both dates are missing, the two fields share the one
  // clock reading taken above and so compare equal.
  a.updated_at = TRY(date_at("updatedAt")).value_or(a.added_at);
  a.is_favourite = TRY(o.get_or<bool>("isFavourite", false));
  a.last_used = TRY(date_at("lastUsed"));
  return a;
}

// Neither id is checked here, and the caller adds the path and media fields when it has them.
AssetUsage AssetUsage::create(std::string asset_id, std::string project_id) {
  AssetUsage usage;
  usage.asset_id = std::move(asset_id);
  usage.project_id = std::move(project_id);
  usage.used_at = Date::now();
  return usage;
}

}  // namespace corvelin
