/*
 * Brings an asset from its provider into the library and records the result. fetch lets one caller
 * per id do the work: fetch_work returns a finished asset, or takes a stored or downloaded
 * original, files its licence and passes it to finish, which normalises it, updates the catalogue
 * and writes meta.json. A failed normalisation puts the asset back to the original state, so a
 * later fetch can start from the file already there. The remaining methods register assets, rescan
 * the shared library and trace a library file back to its shared asset.
 */
#include "assets/library/library_fetch.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <system_error>

#include <fmt/format.h>

#include "assets/asset_library_root.h"
#include "assets/asset_text.h"
#include "assets/catalog/asset_catalog.h"
#include "assets/files/format_sniffer.h"
#include "assets/files/platform/fonts.h"
#include "assets/import_folders/import_folder_provider.h"
#include "assets/import_folders/scan_queue.h"
#include "assets/import_folders/shared_library_provider.h"
#include "assets/library/asset_library.h"
#include "assets/library/asset_meta.h"
#include "assets/provider/provider_files.h"
#include "assets/providers/built_in_sounds_provider.h"
#include "core/files/read_whole_file.h"
#include "core/json/number_text.h"
#include "core/json/obj.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace fs = std::filesystem;

// Splits the newline-separated "extraFiles" value into bare file names. Names that are empty, "."
// or "..", or that hold a slash or NUL are dropped, because the rest are joined to the asset's
// folder and must lie directly in it. The lines "a.ttf", "../b.ttf" and "c.ttf" give a.ttf and
// c.ttf.
std::vector<std::string> extra_files(const std::map<std::string, std::string>& remote) {
  std::vector<std::string> names;
  auto found = remote.find("extraFiles");
  if (found == remote.end()) return names;
  std::string_view rest = found->second;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // The last line is handled apart: npos + 1 wraps to 0, which would give the same text again
    // and never end the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty() || line == "." || line == ".." || line.find('/') != std::string_view::npos ||
        line.find('\0') != std::string_view::npos)
      continue;
    names.emplace_back(line);
  }
  return names;
}

namespace library_fetch {
namespace {

bool picture_format(AssetFormat format) { return FormatSniffer::is_raster(format) || format == AssetFormat::svg; }

bool sound_format(AssetFormat format) {
  switch (format) {
    case AssetFormat::wav:
    case AssetFormat::aiff:
    case AssetFormat::mp3:
    case AssetFormat::m4a:
    case AssetFormat::caf:
    case AssetFormat::flac:
    case AssetFormat::ogg: return true;
    default: return false;
  }
}

bool movie_format(AssetFormat format) {
  return format == AssetFormat::mov || format == AssetFormat::mp4 || format == AssetFormat::webm;
}

bool font_format(AssetFormat format) {
  switch (format) {
    case AssetFormat::ttf:
    case AssetFormat::otf:
    case AssetFormat::ttc:
    case AssetFormat::woff:
    case AssetFormat::woff2: return true;
    default: return false;
  }
}

// Which sniffed formats an original of the kind may have. Stickers and overlays may move (animated pictures,
// Lottie drawings, movies with alpha); titles and transitions take any known format.
bool kind_takes_format(AssetKind kind, AssetFormat format) {
  switch (kind) {
    case AssetKind::music:
    // Sound may come inside a movie container, so movie formats pass as well.
    case AssetKind::sfx: return sound_format(format) || movie_format(format);
    case AssetKind::image:
    case AssetKind::icon:
    case AssetKind::logo: return picture_format(format);
    case AssetKind::sticker:
    case AssetKind::overlay: return picture_format(format) || movie_format(format) || format == AssetFormat::lottie;
    // GIF and WebP pass because both can hold animation.
    case AssetKind::video: return movie_format(format) || format == AssetFormat::gif || format == AssetFormat::webp;
    case AssetKind::font: return font_format(format);
    case AssetKind::lut: return format == AssetFormat::cube;
    case AssetKind::title:
    case AssetKind::transition: return format != AssetFormat::unknown;
  }
  // The switch has no default, so the compiler can warn about a kind that is not handled; this
  // line serves values outside the enumerators.
  return false;
}

// Lowers A to Z alone, whatever the locale: 'A' is 65, and 65 + 32 is 97, 'a'.
std::string lowered_hex(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

}  // namespace

// Accepts a fetched original when it is a regular, non-empty file of a format its kind may have
// and matches the expected SHA-256, if the asset carries one. The hash comes last, as it has to
// read the whole file.
Result<void, AssetError> check_original(const Asset& asset, const fs::path& original, bool downloaded) {
  const std::string name = project_folder::path_text(original.filename());
  const auto unreadable = [&] { return unexpected(AssetError::normalise(fmt::format("can't read {}", name))); };
  struct stat facts {};
  // lstat doesn't follow links, so a symbolic link fails the S_ISREG test even when it points to a
  // regular file.
  if (::lstat(original.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_size == 0) return unreadable();
  const AssetFormat format = downloaded ? FormatSniffer::format_shown(original) : FormatSniffer::format_of(original);
  if (!kind_takes_format(asset.kind, format)) return unreadable();
  // The expected value is the entry in remote, not asset.sha256, which finish computes from the
  // file itself.
  if (auto expected = asset.remote.find("sha256"); expected != asset.remote.end()) {
    auto digest = library_folders::sha256(original);
    if (!digest) return unreadable();
    if (digest->first != lowered_hex(expected->second))
      return unexpected(AssetError::normalise(fmt::format("{} doesn't match its checksum", name)));
  }
  return {};
}

}  // namespace library_fetch

namespace {

// The shortest number text with ".0" on a whole number.
std::string frame_rate_text(double rate) { return message_number_text(rate); }

// A meta.json is a few kilobytes; anything far larger is not one the library wrote.
constexpr std::size_t kMostMetaBytes = 16u << 20;

// An error while looking counts as absent instead of throwing.
bool file_present(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error) && !error;
}

// A relative path without a slash has one component: "a.wav" qualifies, "sub/a.wav" doesn't.
bool directly_inside(const fs::path& folder, const fs::path& path) {
  const auto relative = Paths::relative(folder, path);
  return relative.has_value() && relative->find('/') == std::string::npos;
}

}  // namespace

// The first caller for an id runs fetch_work; callers arriving meanwhile block on its slot and
// share the answer, failures included.
Result<Asset, AssetError> AssetLibrary::fetch(const std::string& id) const {
  auto joined = fetches_.join(id);
  if (auto* slot = std::get_if<std::shared_ptr<FetchSlot>>(&joined)) return (*slot)->wait();
  // A reference into the variant: when joined goes out of scope, the job's destructor hands the
  // answer to the waiters.
  FetchQueue::Job& job = std::get<FetchQueue::Job>(joined);
  // Starts as a failure, so the catch block has nothing to set: when fetch_work throws, the
  // assignment doesn't happen.
  Result<Asset, AssetError> answer = unexpected(AssetError::normalise("the fetch stopped unexpectedly"));
  try {
    answer = fetch_work(id);
  } catch (...) {
    // A provider or a library below threw: the caller and every waiter get the same failure.
  }
  job.answer(answer);
  return answer;
}

// Takes the shortest way to a finished asset: return it, normalise a stored original again, or
// download one. The licence is on record before finish runs, because finish copies its class and
// credit line into the asset.
Result<Asset, AssetError> AssetLibrary::fetch_work(const std::string& id) const {
  auto stored = catalog_->asset(id);
  if (!stored) return unexpected(std::move(stored).error());
  if (!stored->has_value()) return unexpected(AssetError::not_found(fmt::format("asset {}", id)));
  const Asset asset = std::move(**stored);

  if (asset.state == AssetState::normalised) {
    // The state alone doesn't decide: when the playable file is gone, the asset goes through the
    // steps below again.
    if (auto playable = library_folders::playable_url(root_, asset); playable && file_present(*playable)) return asset;
  }
  // Looked up after the early return, so a finished asset is served even when its provider is no
  // longer registered.
  const std::shared_ptr<AssetProvider> source = provider(asset.provider);
  if (!source) return unexpected(AssetError::unavailable(asset.provider, "no provider with that name is registered"));

  const fs::path folder = folder_for(asset);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return unexpected(asset_library::database_or_io(error));

  std::optional<FetchedOriginal> fetched;
  // A normalised asset that lost its playable file may still have its original, so both states are
  // tried. If that file is missing too, fetched stays empty and the download follows.
  if (asset.state == AssetState::original || asset.state == AssetState::normalised) {
    if (auto original = url(asset, AssetFileKind::original); original && file_present(*original)) {
      fetched = FetchedOriginal::create(asset, *original);
      // The names were stored by an earlier finish; the next finish skips those whose files are
      // gone.
      for (const std::string& name : extra_files(asset.remote)) fetched->extra_files.push_back(folder / name);
    }
  }
  if (!fetched) {
    // The status is asked for just before a download, so a stored original can be normalised while
    // the provider is blocked.
    const ProviderStatus status = source->status();
    if (provider_blocked(status))
      return unexpected(AssetError::unavailable(source->display_name(), provider_status_reason(status)));
    auto downloaded = source->fetch_original(asset, folder);
    if (!downloaded) return unexpected(std::move(downloaded).error());
    // Only a file the provider put into the asset's folder is a download, and the library's to delete.
    const bool into_folder = directly_inside(folder, downloaded->file);
    if (auto checked = library_fetch::check_original(downloaded->asset, downloaded->file, into_folder); !checked) {
      // Passing error keeps a failed delete from throwing and hiding why the check failed.
      if (into_folder) fs::remove(downloaded->file, error);
      return unexpected(std::move(checked).error());
    }
    fetched = std::move(downloaded).value();
  }

  // Applied before the licence is asked for, so licence() gets the asset as the note leaves it.
  if (const ImportFolderProvider* folders = source->as_import_folder()) {
    auto noted = folders->applying_current_note(fetched->asset);
    if (!noted) return unexpected(std::move(noted).error());
    fetched->asset = std::move(noted).value();
  }

  auto licence = source->licence(fetched->asset);
  if (!licence) return unexpected(std::move(licence).error());
  auto on_record = catalog_->licence_for(id);
  if (!on_record) return unexpected(std::move(on_record).error());
  // Added only when the terms differ from those on record, so repeated fetches don't pile up equal
  // licences.
  if (!on_record->has_value() || !licence->has_same_terms(**on_record)) {
    if (auto added = catalog_->add_licence(*licence, id); !added) return unexpected(std::move(added).error());
  }
  return finish(*fetched, id, *source, folder);
}

// Normalises an original and records the outcome in a fixed order: files, catalogue row,
// meta.json. That way neither record describes files before they are in place.
Result<Asset, AssetError> AssetLibrary::finish(const FetchedOriginal& original, const std::string& id,
                                               const AssetProvider& provider, const fs::path& folder) const {
  Asset asset = original.asset;
  // The id asked for wins over the one in the provider's answer, keeping the catalogue row and the
  // licence together.
  asset.id = id;

  const std::string file_name = project_folder::path_text(original.file.filename());
  // An original directly in the asset's folder is stored by its bare name, one lying elsewhere by
  // its path.
  if (Paths::relative(folder, original.file) == file_name)
    asset.files.original = file_name;
  else
    asset.files.original = standardized_path(original.file);
  auto relative = library_folders::relative_folder(root_, folder);
  if (!relative) return unexpected(std::move(relative).error());
  asset.files.folder = std::move(relative).value();

  std::vector<fs::path> extras;
  std::string extra_names;
  for (const fs::path& extra : original.extra_files) {
    if (!file_present(extra)) continue;
    // Newlines go between names only, the form extra_files splits again.
    if (!extras.empty()) extra_names += '\n';
    extra_names += project_folder::path_text(extra.filename());
    extras.push_back(extra);
  }
  if (!extras.empty()) asset.remote["extraFiles"] = extra_names;

  // A stored original that has its hash isn't read again; the comparison relies on the order of
  // the AssetState values. The unsigned byte count is capped at INT64_MAX before the cast.
  if (!asset.sha256 || asset.state < AssetState::original) {
    auto digest = library_folders::sha256(original.file);
    if (!digest) return unexpected(asset_library::database_or_io(digest.error()));
    asset.sha256 = digest->first;
    asset.size = static_cast<std::int64_t>(std::min<std::uint64_t>(digest->second, INT64_MAX));
  }

  const bool shared = provider.as_shared_library() != nullptr;
  std::optional<fs::path> staging;
  // A shared asset is normalised in a uniquely named folder and moved over when complete, so a
  // failing normaliser leaves the files already in the asset's folder alone.
  if (shared) staging = folder / (".normalising-" + new_uuid());
  const AssetNormaliser normaliser(normaliser_);
  auto normalised = normaliser.normalise(original.file, staging ? *staging : folder, extras, shared);
  if (!normalised) return normalising_failed(std::move(asset), staging, std::move(normalised).error());
  if (staging) {
    if (auto moved = library_folders::move_contents(*staging, folder); !moved)
      return normalising_failed(std::move(asset), staging, asset_library::database_or_io(moved.error()));
  }
  const NormalisedAsset& record = *normalised;
  if (!record.fonts.empty() && !extras.empty() && normaliser_.register_fonts) fonts::platform::register_files(extras);

  asset.files.normalised = record.file;
  asset.files.thumbnail = record.thumbnail;
  asset.files.peaks = record.peaks;
  asset.loudness = record.loudness;
  // A duration, width or height the normaliser didn't find leaves the asset's own value in place,
  // whereas the file names and loudness above are overwritten even when empty.
  if (record.duration) asset.duration = record.duration;
  if (record.width) asset.width = record.width;
  if (record.height) asset.height = record.height;
  if (record.media_kind) asset.has_alpha = record.has_alpha;
  if (record.frame_rate) asset.remote["frameRate"] = frame_rate_text(*record.frame_rate);
  asset.remote["format"] = std::string(word_of(record.format));
  // Erased when absent, so a media kind from an earlier normalisation doesn't linger.
  if (record.media_kind)
    asset.remote["mediaKind"] = std::string(word_of(*record.media_kind));
  else
    asset.remote.erase("mediaKind");
  asset.remote["hasAudio"] = record.has_audio ? "1" : "0";
  asset.remote["hasVideo"] = record.has_video ? "1" : "0";
  if (!record.fonts.empty()) {
    std::string names;
    for (const FontFace& face : record.fonts) {
      if (!names.empty()) names += '\n';
      names += face.postScriptName;
    }
    asset.remote["fonts"] = names;
  }

  // Read from the catalogue, so the asset carries the terms on record. The class is always taken
  // from the record, the credit line only when the record has one.
  auto licence = catalog_->licence_for(id);
  if (!licence) return unexpected(std::move(licence).error());
  if (*licence) {
    asset.licence_class = (*licence)->licence_class;
    if ((*licence)->credit_line) asset.credit_line = (*licence)->credit_line;
  }
  // Set this late because fetch_work returns early on this state; by now the files are in place.
  asset.state = AssetState::normalised;
  asset.updated_at = clock_();
  if (auto written = catalog_->upsert(asset); !written) return unexpected(std::move(written).error());

  auto licence_now = catalog_->licence_for(id);
  if (!licence_now) return unexpected(std::move(licence_now).error());
  const AssetMeta meta{asset, *licence_now, record};
  const auto meta_path = url(asset, AssetFileKind::meta);
  if (meta_path) {
    if (auto written = write_atomic(*meta_path, to_pretty(meta.to_iso_json())); !written)
      return unexpected(asset_library::database_or_io(written.error()));
  }

  // Callers get the row as the catalogue gives it back; the local copy serves when the row is gone
  // by then.
  auto back = catalog_->asset(id);
  if (!back) return unexpected(std::move(back).error());
  if (!*back) return asset;
  return std::move(**back);
}

// The common way out of a failed normalisation. It clears the staging folder and sets the state
// back, so the next fetch can reuse the original instead of downloading it. Errors met here are
// ignored, because the caller needs the one that started it.
Result<Asset, AssetError> AssetLibrary::normalising_failed(Asset asset, const std::optional<fs::path>& staging,
                                                           AssetError error) const {
  std::error_code ignored;
  if (staging) fs::remove_all(*staging, ignored);
  // A meta.json of an earlier normalisation would describe files that are no longer there.
  if (auto meta = url(asset, AssetFileKind::meta)) fs::remove(*meta, ignored);
  asset.state = AssetState::original;
  asset.updated_at = clock_();
  (void)catalog_->upsert(asset);
  return unexpected(std::move(error));
}

// The asset goes in before its licence, which is tied to it by id. Unlike fetch_work, this adds
// the licence without comparing it with the one on record.
Result<void, AssetError> AssetLibrary::register_asset(const Asset& asset, const AssetProvider& provider) const {
  if (auto written = catalog_->upsert(asset); !written) return written;
  auto licence = provider.licence(asset);
  if (!licence) return unexpected(std::move(licence).error());
  return catalog_->add_licence(*licence, asset.id);
}

// When the id isn't stored, a search of the built-in sounds runs first, to get it into the
// catalogue. The search result is dropped: fetch looks the id up again and reports not found if it
// still isn't there.
Result<Asset, AssetError> AssetLibrary::built_in_asset(const std::string& id) const {
  auto known = catalog_->asset(id);
  if (!known) return unexpected(std::move(known).error());
  if (!*known) {
    ProviderQuery query = ProviderQuery::create("");
    query.kinds = {AssetKind::sfx};
    query.page = 1;
    query.per_page = 3;
    (void)search_providers(query, std::vector<std::string>{std::string(BuiltInSoundsProvider::kId)});
  }
  return fetch(id);
}

// An empty optional means nothing was scanned: no provider has the shared id, the one that has it
// is of another type, or its folder isn't there. After a scan, the folders of removed assets are
// deleted before changed ones are fetched again.
Result<std::optional<ImportScanReport>, AssetError> AssetLibrary::rescan_shared_library() const {
  const std::shared_ptr<AssetProvider> shared = provider(SharedLibraryProvider::kId);
  if (!shared) return std::optional<ImportScanReport>();
  const SharedLibraryProvider* library = shared->as_shared_library();
  if (library == nullptr) return std::optional<ImportScanReport>();
  std::error_code error;
  if (!fs::is_directory(library->library(), error)) return std::optional<ImportScanReport>();
  auto report = library->scan_library();
  if (!report) return unexpected(std::move(report).error());
  library_folders::delete_folders(root_, *catalog_, report->removed_ids);
  (void)refresh_changed_shared_files(*report);
  return std::optional<ImportScanReport>(std::move(report).value());
}

// Fetches the changed shared assets that are pinned and returns the ids that worked. A failed
// fetch leaves its id out and the loop goes on; if the pins can't be read, the list is empty.
std::vector<std::string> AssetLibrary::refresh_changed_shared_files(const ImportScanReport& report) const {
  std::vector<std::string> fetched;
  if (report.updated_ids.empty()) return fetched;
  auto pinned = catalog_->pinned_ids();
  if (!pinned) return fetched;
  for (const std::string& id : report.updated_ids) {
    if (!pinned->contains(id) || !id.starts_with("shared:")) continue;
    if (fetch(id)) fetched.push_back(id);
  }
  return fetched;
}

// Traces a library file back to the provider id of its shared asset. The path must have exactly
// three parts below the root, the first being "shared", and the meta.json beside the file must
// decode to an asset of that provider; otherwise the answer is nullopt.
std::optional<std::string> AssetLibrary::shared_original(const fs::path& file, const fs::path& root) {
  const auto relative = Paths::relative(root, file);
  if (!relative) return std::nullopt;
  std::vector<std::string_view> parts;
  std::string_view rest = *relative;
  // "shared/ab/rain.wav" gives three parts and passes, "shared/rain.wav" gives two and fails. The
  // parts are views into relative, which has to outlive them.
  while (true) {
    const std::size_t slash = rest.find('/');
    parts.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  if (parts.size() != 3 || parts[0] != "shared") return std::nullopt;
  auto text = read_file_within(file.parent_path() / "meta.json", kMostMetaBytes);
  if (!text) return std::nullopt;
  auto json = parse(*text);
  if (!json) return std::nullopt;
  auto object = Obj::of(*json);
  if (!object) return std::nullopt;
  const Json* encoded = object->raw("asset");
  if (encoded == nullptr) return std::nullopt;
  auto asset = Asset::decode(*encoded, Date::from_iso_json);
  if (!asset || asset->provider != "shared") return std::nullopt;
  return asset->provider_id;
}

}  // namespace corvelin
