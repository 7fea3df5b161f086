/*
 * Carries out what follows once a tile is found: getting its picture, downloading it, placing it
 * or setting its font, showing its licence, copying credits and changing the key. A thumbnail goes
 * from Thumbnails::begin through run_thumbnail to finish, and its map entry decides whether
 * another fetch may start. A download goes from Downloads::begin through run_download, downloaded
 * and run_use to finished, while fail ends it at whichever step broke. The serial from begin goes
 * with each later call, which is how a result is matched to the run that asked for it. The run_
 * functions change none of this bookkeeping; they hand back a value or a sentence that can be
 * shown as it is.
 */
#include "app/library_tabs/online/online_assets.h"

#include <system_error>

#include <fmt/format.h>

#include "app/inspector/edit/edit_change.h"
#include "app/inspector/read/gather.h"
#include "assets/files/cube_lut.h"
#include "assets/files/format_sniffer.h"
#include "assets/files/platform/fonts.h"
#include "assets/files/platform/svg_rasteriser.h"
#include "assets/files/platform/thumbnailer.h"
#include "assets/files/thumbnailer.h"
#include "assets/library/asset_library.h"
#include "assets/library/project_credits.h"
#include "assets/library_folders/library_folders.h"
#include "assets/preview_cache/preview_cache.h"
#include "assets/providers/pixabay_provider.h"
#include "core/editing/clip_lookup.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "core/online/privacy_switches.h"
#include "core/section_card/section_card_props.h"
#include "core/text/ascii_text.h"

namespace corvelin::app::library_tabs::online {

namespace {

// The error_code overload keeps a path that can't be examined from throwing; it counts as absent.
// A folder of that name is no match either.
bool file_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// Handed to transform_error by the key steps, so a store's refusal reaches the panel as its
// message alone.
std::string text_of(const SecretError& error) { return error.message; }

}  // namespace

// Both refusals leave the state untouched, so the same id can be asked for again on a later draw.
// A Failed entry blocks a new fetch just as a Ready one does, until forget or forget_failures
// removes it.
bool Thumbnails::begin(std::string_view id) {
  if (in_flight >= kMostAtOnce) return false;
  if (map.contains(id)) return false;
  map.emplace(std::string(id), Thumbnail{Thumbnail::Loading{}});
  ++in_flight;
  return true;
}

void Thumbnails::finish(std::string_view id, const Result<std::filesystem::path, std::string>& result) {
  // The count is unsigned: taking one from 0 after a finish without a begin would wrap to
  // 4294967295, and begin would refuse from then on.
  if (in_flight > 0) --in_flight;
  // The reason for a failure isn't kept; the tile only learns that there is no picture.
  Thumbnail done = result ? Thumbnail{Thumbnail::Ready{*result}} : Thumbnail{Thumbnail::Failed{}};
  if (auto entry = map.find(id); entry != map.end()) {
    entry->second = std::move(done);
  } else {
    map.emplace(std::string(id), std::move(done));
  }
}

void Thumbnails::forget(std::string_view id) {
  auto entry = map.find(id);
  // A loading entry stands for a fetch still counted in in_flight. Erasing it would let begin
  // start a second fetch of the same id beside the first.
  if (entry != map.end() && !std::holds_alternative<Thumbnail::Loading>(entry->second.value)) map.erase(entry);
}

// in_flight needs no change here, because finish has already given back the slot of an entry that
// reads Failed.
void Thumbnails::forget_failures() {
  std::erase_if(map, [](const auto& entry) { return std::holds_alternative<Thumbnail::Failed>(entry.second.value); });
}

Result<std::filesystem::path, std::string> local_thumbnail(const std::shared_ptr<AssetLibrary>& library,
                                                           const Asset& asset) {
  namespace fs = std::filesystem;
  const std::string none = "It has no thumbnail.";
  if (!asset.files.original) return unexpected(none);
  const fs::path source(*asset.files.original);
  std::error_code error;
  // Size and write time are read first because they serve twice: they show that the file can be
  // reached, and together with its path they name the cache folder. A file saved again with
  // another size or time therefore lands in a new folder.
  const std::uintmax_t bytes = fs::file_size(source, error);
  if (error) return unexpected(none);
  const auto changed = fs::last_write_time(source, error);
  if (error) return unexpected(none);
  // One folder a version of the file: an edited file gets a new picture, never the old one.
  const fs::path folder = library->previews()
                              .file(fmt::format("file://{}#{}-{}", project_folder::path_string(source), bytes,
                                                changed.time_since_epoch().count()))
                              .replace_extension();
  // Both names are tried because the SVG branch picks thumbnail.png itself while the other
  // branches take the name their thumbnailer gives back.
  for (const char* name : {"thumbnail.png", "thumbnail.jpg"})
    if (file_exists(folder / name)) return folder / name;
  // A folder that already exists, perhaps from an attempt that failed, is no error here; only the
  // error code counts.
  fs::create_directories(folder, error);
  if (error) return unexpected(error.message());
  const AssetFormat format = FormatSniffer::format_of(source);
  // Starts out as a failure, so a branch that makes nothing leaves the switch with an error rather
  // than an empty name.
  Result<std::string, AssetError> made = unexpected(AssetError::normalise(none));
  switch (format) {
    case AssetFormat::svg:
      // The rasteriser is given the full path of its output, so this branch returns that path
      // directly instead of going through `made`, which holds a name inside the folder.
      if (auto drawn = SVGRasteriser::rasterise(source, folder / "thumbnail.png", kIconPictureSide); !drawn)
        return unexpected(drawn.error().to_string());
      return folder / "thumbnail.png";
    case AssetFormat::mov:
    case AssetFormat::mp4:
    case AssetFormat::webm: made = thumbnailer::platform::video(source, folder, 0.4); break;
    case AssetFormat::ttf:
    case AssetFormat::otf:
    case AssetFormat::ttc:
    case AssetFormat::woff:
    case AssetFormat::woff2: made = thumbnailer::platform::font(source, folder, 512, 256); break;
    case AssetFormat::cube:
      // A cube file that can't be read leaves `made` as the failure it started with; the reader's
      // own error isn't passed on.
      if (auto look = looks::CubeLUT::read(source)) made = Thumbnailer::lut(*look, folder);
      break;
    default:  // a still picture; a sound or an animation reads as none and draws no picture of its own
      made = thumbnailer::platform::image(source, folder);
      break;
  }
  if (!made) return unexpected(made.error().to_string());
  return folder / *made;
}

Result<std::filesystem::path, std::string> run_thumbnail(const std::shared_ptr<AssetLibrary>& library,
                                                         const Asset& asset) {
  // The library can name the place of a thumbnail before the file is there, so the file itself is
  // checked as well.
  if (auto local = library->url(asset, AssetFileKind::thumbnail); local && file_exists(*local)) return *local;
  // The local route is for assets without an address. When an address is given and its fetch
  // fails, that error is returned and the original file isn't tried.
  if (!asset.thumbnail_url) return local_thumbnail(library, asset);
  auto fetched = library->previews().fetch(*asset.thumbnail_url);
  if (!fetched) return unexpected(fetched.error().to_string());
  std::filesystem::path file = std::move(fetched).value();
  // Lowered first so that .SVG counts too. Other formats are handed back just as they were
  // fetched.
  if (ascii_lowered(file.extension().string()) != ".svg") return file;
  // Drawn once: the rasteriser writes through a temporary file, so a half-made picture never stands here.
  std::filesystem::path picture = file;
  picture.replace_extension(".png");
  // Its presence alone decides: a PNG standing beside the SVG is used without looking at its
  // content or age.
  if (file_exists(picture)) return picture;
  if (auto drawn = SVGRasteriser::rasterise(file, picture, kIconPictureSide); !drawn)
    return unexpected(drawn.error().to_string());
  return picture;
}

// from_seconds puts the time on the sample grid: 1.00002 s is 48000.96 samples and becomes 48001,
// one sample past the second.
Gesture Gesture::at_playhead(double playhead_seconds, bool insert) {
  return Gesture{Place{std::nullopt, Time::from_seconds(playhead_seconds), insert}};
}

// One counter serves every asset and is raised before use, so the first serial is 1 and 0 stays
// free to mean that nothing started. A refused call keeps the running download's gesture and
// leaves the counter alone.
std::pair<bool, std::uint64_t> Downloads::begin(std::string_view id, ProjectIdentity project, Gesture gesture) {
  if (going.contains(id)) return {false, 0};
  // Cleared only once a new run is certain, so an old failure doesn't show beside a download under
  // way.
  if (auto last = failed.find(id); last != failed.end()) failed.erase(last);
  ++serial;
  going.insert_or_assign(std::string(id), Going{std::move(gesture), serial, project});
  return {true, serial};
}

// False has two meanings for the entry. With a stale serial the entry belongs to a newer run and
// stays; with another project open, or none, the entry is this run's own and is erased, which lets
// the asset be downloaded again.
bool Downloads::downloaded(std::string_view id, std::uint64_t asked, std::optional<ProjectIdentity> project) {
  auto entry = going.find(id);
  if (entry == going.end() || entry->second.serial != asked) return false;
  if (project && *project == entry->second.project) return true;
  going.erase(entry);
  return false;
}

std::optional<Going> Downloads::finished(std::string_view id, std::uint64_t asked,
                                         std::optional<ProjectIdentity> project) {
  auto entry = going.find(id);
  if (entry == going.end() || entry->second.serial != asked) return std::nullopt;
  // Moved out before the erase destroys it. The entry goes whichever project is open, so an
  // unwanted result can't block the asset's next download.
  Going done = std::move(entry->second);
  going.erase(entry);
  if (project && *project == done.project) return done;
  return std::nullopt;
}

void Downloads::fail(std::string_view id, std::uint64_t asked, std::string reason) {
  auto entry = going.find(id);
  // Without this check a late failure would end the newer run of the same asset and show a reason
  // that isn't its own.
  if (entry == going.end() || entry->second.serial != asked) return;
  going.erase(entry);
  failed.insert_or_assign(std::string(id), std::move(reason));
}

// The library's error is turned into its sentence here, in the form Downloads::fail stores.
Result<Asset, std::string> run_download(const std::shared_ptr<AssetLibrary>& library, const std::string& id) {
  auto fetched = library->fetch(id);
  if (!fetched) return unexpected(fetched.error().to_string());
  return std::move(fetched).value();
}

Result<AssetPlacement, std::string> run_use(const std::shared_ptr<AssetLibrary>& library, const std::string& id,
                                            const project_folder::ProjectFolder& folder,
                                            const std::string& project_id) {
  auto placed = library->use_(id, folder, project_id);
  if (!placed) return unexpected(placed.error().to_string());
  return std::move(placed).value();
}

std::optional<std::string> font_family(const AssetLibrary& library, const Asset& asset) {
  const std::optional<std::filesystem::path> file = library_folders::playable_url(library.root(), asset);
  if (!file) return std::nullopt;
  // A file can hold several faces, and some may carry no family name; the first named one stands
  // for the whole file. A file that yields no faces ends in none.
  for (const FontFace& face : FontInstaller::faces(*file))
    if (!face.family.empty()) return face.family;
  return std::nullopt;
}

// Walks the project rather than the selection, so the result follows the timeline and a selected
// id without a clip drops out by itself.
std::vector<std::string> font_targets(const Project& project, const std::set<std::string>& selected) {
  std::vector<std::string> targets;
  for (const TrackList* tracks : {&project.videoTracks, &project.audioTracks}) {
    for (const Track& track : *tracks) {
      for (const Clip& clip : track.clips) {
        if (!selected.contains(clip.id)) continue;
        // A section card is recognised by its props whatever kind it reads as. A text clip tagged
        // as captions doesn't read as Text and is left out.
        if (inspector::read::kind_of(clip, track) == inspector::Kind::Text || section_card::props(clip))
          targets.push_back(clip.id);
      }
    }
  }
  return targets;
}

Result<EditBatch, std::string> font_step(const Project& project, const std::vector<std::string>& ids,
                                         const std::string& family) {
  // An id whose clip went while the font downloaded yields no change; handed on, it would make the
  // inspector's dry run refuse the change of the titles that are still there.
  const editing::ClipIndex index(project);
  // Titles and cards keep their font in different inspector fields, so each group needs a change
  // of its own.
  inspector::Targets titles, cards;
  for (const std::string& id : ids) {
    const Clip* clip = index.clip(id);
    if (!clip) continue;
    (section_card::props(*clip) ? cards : titles).clips.push_back(id);
  }
  const std::pair<inspector::Field, const inspector::Targets*> changes[] = {
      {inspector::Field::Font, &titles},
      {inspector::Field::CardFont, &cards},
  };
  std::optional<std::string> label;
  std::vector<EditCommand> commands;
  for (const auto& [field, targets] : changes) {
    if (targets->clips.empty()) continue;
    auto change = inspector::edit::change(project, *targets, field, inspector::FieldInput::text(family));
    // One refused group refuses the whole step, so titles aren't changed while the cards stay as
    // they were.
    if (!change) return unexpected(std::move(change).error());
    const auto* apply = std::get_if<inspector::Change::Apply>(&change->value);
    if (!apply || apply->edit.commands.empty()) continue;
    // The first group with commands names the undo step. For the ids {card, title} that is the
    // titles' change, whose commands also come first.
    if (!label) label = apply->edit.label;
    commands.insert(commands.end(), apply->edit.commands.begin(), apply->edit.commands.end());
  }
  // This also guards the label below: it is set whenever commands are added, so past this line it
  // holds a value.
  if (commands.empty()) return unexpected(std::string("That title isn't there any more."));
  return EditBatch::create(std::move(*label), std::move(commands));
}

AssetDetails run_details(const std::shared_ptr<AssetLibrary>& library, const Tile& tile) {
  // Two questions in one: whether the lookup worked, and whether it found a record. A failed
  // lookup goes on to the provider just as a missing record does.
  if (auto kept = library->licence(tile.asset.id); kept && *kept) return {tile, **kept};
  if (std::shared_ptr<AssetProvider> provider = library->provider(tile.asset.provider)) {
    // A provider's error isn't shown; the card then appears without a licence.
    if (auto told = provider->licence(tile.asset)) return {tile, std::move(told).value()};
  }
  return {tile, std::nullopt};
}

CreditsCopy credits_copy(const ProjectCredits& credits) {
  CreditsCopy copy;
  if (std::string text = ProjectCredits::text(credits, false); !text.empty()) copy.text = std::move(text);
  std::size_t needed = 0;
  // Counts the entries that require a credit, not the lines of the text. An entry that has a
  // credit line but doesn't need it leaves the count at 0.
  for (const ProjectCreditsEntry& entry : credits.entries) needed += entry.needs_credit ? 1 : 0;
  if (needed == 0) {
    copy.message = "Nothing in this project needs a credit.";
  } else if (needed == 1) {
    copy.message = "Copied 1 credit for the description.";
  } else {
    copy.message = fmt::format("Copied {} credits for the description.", needed);
  }
  // Only the first note is added, and it follows the message for a count of 0 as well.
  if (!credits.notes.empty()) copy.message += " " + credits.notes.front();
  return copy;
}

// The key goes on exactly as typed; trimming it and refusing a blank one happen further down.
Result<KeyState, std::string> run_key_save(SecretStore& store, std::string_view key) {
  return pixabay_key(store, KeyChange{KeyChange::Save{std::string(key)}}).transform_error(text_of);
}

Result<KeyState, std::string> run_key_remove(SecretStore& store) {
  return pixabay_key(store, KeyChange{KeyChange::Remove{}}).transform_error(text_of);
}

// State and note come from different places: the store says whether a key is saved, the provider
// whether the service refused it. A key can therefore read as stored and still carry a note.
KeyCheck run_key_check(const std::shared_ptr<AssetLibrary>& library) {
  // The library always holds a store: the memory one in tests, the key store otherwise.
  KeyCheck check{pixabay_key(*library->environment().secrets, KeyChange{KeyChange::Look{}}).transform_error(text_of),
                 std::nullopt};
  if (std::shared_ptr<AssetProvider> pixabay = library->provider(PixabayProvider::kId)) {
    const ProviderStatus status = pixabay->status();
    // Other provider troubles are left out, since the key panel could do nothing about them.
    if (status.kind == ProviderStatus::Kind::KeyRejected) check.note = status.message;
  }
  return check;
}

std::optional<std::string> key_refusal(const OnlineSearch& search, std::string_view provider) {
  for (const ProviderEntry& entry : search.answers) {
    if (entry.provider != provider) continue;
    // An entry of this provider with another kind of answer doesn't end the walk; a later one may
    // still hold the refusal.
    if (const auto* refused = std::get_if<Answer::KeyRefused>(&entry.answer.value)) return refused->text;
  }
  return std::nullopt;
}

// The thumbnail number counts entries in every state, failed ones included, while failed downloads
// aren't counted. Of the key only the word for its state is written.
std::string OnlineUi::describe(bool search_switch_on) const {
  return fmt::format("{} key {} thumbnails {} downloads {} credits {}", search.describe(search_switch_on),
                     keys::key_state_word(key_setup.state), thumbnails.map.size(), downloads.going.size(),
                     credits_note ? *credits_note : "-");
}

std::string OnlineUi::describe() const {
  return describe(corvelin::online::is_on(corvelin::online::Online::asset_search));
}

}  // namespace corvelin::app::library_tabs::online
