/*
 * Exercises AssetService from both ends: planning where an asset lands in a project, and getting
 * the asset out of a library. The placing tests build placements and projects in memory, pass them
 * to the static planners and read the commands that come back. The library tests first put a
 * counting map behind the seam, so each fallback shows up as a rescan or a search, then open real
 * libraries from environment maps. Those keep their folders under a scratch root, and the web
 * requests that are made go to an offline transport or a loopback service.
 */
#include "api/ops/assets/asset_service.h"

#include <map>
#include <mutex>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/ops/assets/offline_transport.h"
#include "api/ops/assets/opened_asset_library.h"
#include "api/seams/asset_library.h"
#include "assets/library/asset_library.h"
#include "assets/library/testing/library_test_support.h"
#include "assets/providers/built_in_sounds_provider.h"
#include "assets/providers/testing/loopback_service.h"
#include "core/ids/ids.h"

namespace corvelin {
namespace {

using testing_assets::LibraryRoot;
using testing_assets::remote_asset;

// The duration goes on the asset alone, since that is the value the length rules are tested with.
// Every kind but image gets a video media item, music included, so a refusal of music has to come
// from the asset's kind and not from its media.
AssetPlacement placement_of(AssetKind kind, std::optional<double> duration, std::string path = "assets/video/a.mov") {
  AssetPlacement placed;
  placed.asset = remote_asset("p", "1", kind, "Sunset");
  placed.asset.duration = duration;
  placed.media = MediaItem::with_id("med_sunset00", std::move(path),
                                    kind == AssetKind::image ? MediaKind::image : MediaKind::video, MediaRole::broll);
  placed.media->hasVideo = true;
  return placed;
}

// The pointer refers into the project's own track list, so it holds only while that project lives
// and its tracks are left alone. With two tracks of one name the first in order wins, and no match
// gives null.
const Track* track_named(const Project& project, std::string_view name) {
  for (const Track& track : project.videoTracks)
    if (track.name == name) return &track;
  return nullptr;
}

// Works on its own copy of the project and returns it, so the caller's project changes only if the
// result is assigned back. The first track of that name takes the clip.
Project with_clip_on(Project project, std::string_view track_name, Time start, Time duration) {
  for (Track& track : project.videoTracks) {
    if (track.name == track_name) {
      track.clips.push_back(Clip::create(ClipContent::media("med_other000"), start, duration));
      return project;
    }
  }
  // No track has the name, so one is made and appended, which puts it last in videoTracks.
  Track added;
  added.id = ids::make("trk");
  added.name = std::string(track_name);
  added.clips.push_back(Clip::create(ClipContent::media("med_other000"), start, duration));
  project.videoTracks.push_back(added);
  return project;
}

TEST(AssetServicePlacing, LengthsFollowTheClipAndTheRequest) {
  const Project project = Project::standard("Talk");
  // Time counts fixed units, per_second of them to a second, so this is one second. It serves
  // below as the start position of each placement.
  const Time second{Time::per_second};
  struct Case {
    const char* label;
    AssetKind kind;
    std::optional<double> duration;
    std::optional<Time> asked;
    std::int64_t expected_seconds;
  };
  // An asked length is cut to the clip's own: 10 s of a 3 s clip gives 3, while 2 s stays 2. Where
  // the duration is missing, the asked 7 s stands. With nothing asked, a picture or a clip of
  // duration 0 gets 5 s. A duration of 1e300 s is far beyond any 64-bit count, and the 4 s asked
  // must still come out.
  const std::vector<Case> cases = {
      {"3 s clip asked 10 s", AssetKind::video, 3, Time{10 * Time::per_second}, 3},
      {"3 s clip asked 2 s", AssetKind::video, 3, Time{2 * Time::per_second}, 2},
      {"picture, nothing asked", AssetKind::image, std::nullopt, std::nullopt, 5},
      {"clip without a duration", AssetKind::video, std::nullopt, Time{7 * Time::per_second}, 7},
      {"clip of duration 0", AssetKind::video, 0, std::nullopt, 5},
      {"clip of a huge duration", AssetKind::video, 1e300, Time{4 * Time::per_second}, 4},
  };
  for (const Case& c : cases) {
    auto placed =
        AssetService::place_commands(placement_of(c.kind, c.duration), true, second, c.asked, std::nullopt, project);
    ASSERT_TRUE(placed) << c.label << ": " << placed.error().message;
    EXPECT_EQ(placed->length, (Time{c.expected_seconds * Time::per_second})) << c.label;
  }
  // An asked length of zero is refused outright; it is not treated as nothing asked, which would
  // have given the picture 5 s.
  auto zero = AssetService::place_commands(placement_of(AssetKind::image, std::nullopt), true, second, Time{0},
                                           std::nullopt, project);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error(), ServiceError::create(ServiceErrorCode::badRequest, "Give it a length above zero."));
  // The 3 s duration is a usable length, so only the asset's kind can cause this refusal.
  auto sound = AssetService::place_commands(placement_of(AssetKind::music, 3), true, second, std::nullopt, std::nullopt,
                                            project);
  ASSERT_FALSE(sound);
  EXPECT_EQ(sound.error().message, "Sunset is a music; only images and clips are placed as a background or B-roll.");
}

TEST(AssetServicePlacing, BrollTakesAFreeTrackOrAddsOneAbove) {
  const Time at{Time::per_second};
  const Time length{2 * Time::per_second};
  Project project = Project::standard("Talk");
  // Establishes that the standard project has a B-roll track, which the search for its position
  // further down relies on to stop. The pointer must not be used once project is reassigned.
  const Track* broll = track_named(project, "B-roll");
  ASSERT_NE(broll, nullptr);

  // The first B-roll track clear: no track named.
  auto clear = AssetService::place_commands(placement_of(AssetKind::video, std::nullopt), true, at, length,
                                            std::nullopt, project);
  ASSERT_TRUE(clear);
  // The file has to be in the project's media before a clip can refer to it, so addMedia comes
  // ahead of the placing command.
  ASSERT_EQ(clear->commands.size(), 2u);
  EXPECT_EQ(clear->commands[0].name(), "addMedia");
  const auto& place = std::get<PlaceMediaArgs>(clear->commands[1].value);
  // A clear first track is left unnamed in the command, so the choice of track is made when the
  // command is applied.
  EXPECT_EQ(place.videoTrackID, std::nullopt);
  EXPECT_EQ(place.duration, length);
  EXPECT_EQ(clear->placed_as, "B-roll");

  // Something in the way: a new B-roll track just above the first.
  project = with_clip_on(project, "B-roll", Time{0}, Time{Time::per_second + 1});
  // The clip just added runs from 0 for one second and one unit, so it reaches a single unit into
  // the 1 s to 3 s asked for. That smallest overlap must already count as being in the way.
  std::size_t position = 0;
  while (project.videoTracks[position].name != "B-roll") ++position;
  auto above = AssetService::place_commands(placement_of(AssetKind::video, std::nullopt), true, at, length,
                                            std::nullopt, project);
  ASSERT_TRUE(above);
  // The third command is the new track, between the media and the placing, because the placing
  // refers to the track by its ID.
  ASSERT_EQ(above->commands.size(), 3u);
  const auto& added = std::get<AddTrackArgs>(above->commands[1].value);
  EXPECT_EQ(added.name, "B-roll");
  // A higher index lies further up, so one past the first B-roll track is directly above it, and
  // tracks from there on move up by one.
  EXPECT_EQ(added.index, static_cast<std::int64_t>(position) + 1);
  EXPECT_EQ(std::get<PlaceMediaArgs>(above->commands[2].value).videoTrackID, added.id);

  // Overwriting never names a track.
  auto over = AssetService::place_commands(placement_of(AssetKind::video, std::nullopt), true, at, length,
                                           InsertMode::overwrite, project);
  ASSERT_TRUE(over);
  // The same clip is still in the way here, yet the command leaves the track open, because in
  // overwrite mode an occupied stretch is no reason to look elsewhere.
  EXPECT_EQ(std::get<PlaceMediaArgs>(over->commands.back().value).videoTrackID, std::nullopt);
}

TEST(AssetServicePlacing, ABackgroundSkipsLockedTracksAndReusesTheFile) {
  Project project = Project::standard("Talk");
  project = with_clip_on(project, "Background", Time{0}, Time{Time::per_second});
  // Locks the last track, which is where with_clip_on puts a track it has to add.
  project.videoTracks[project.videoTracks.size() - 1].locked = true;
  // The path equals the default one in placement_of while the ID differs from med_sunset00, so a
  // match can only come from the path.
  MediaItem existing = MediaItem::with_id("med_existing", "assets/video/a.mov", MediaKind::video, MediaRole::broll);
  project.media.push_back(existing);

  // The false asks for a background instead of B-roll. No length is asked for either, so the
  // clip's own 3 s applies.
  auto placed = AssetService::place_commands(placement_of(AssetKind::video, 3), false, Time{0}, std::nullopt,
                                             std::nullopt, project);
  ASSERT_TRUE(placed) << placed.error().message;
  // The plan reports the ID the project already uses, not the one the placement brought, and the
  // clip's content below must agree with it.
  EXPECT_EQ(placed->media_id, "med_existing");
  ASSERT_EQ(placed->commands.size(), 2u);  // no addMedia: the file is there under another ID
  const auto& added = std::get<AddTrackArgs>(placed->commands[0].value);
  EXPECT_EQ(added.name, "Background");
  // Index 0 is the bottom of the stack, so the background lies beneath the other video tracks.
  EXPECT_EQ(added.index, 0);
  EXPECT_EQ(added.rippleMode, RippleMode::follow);
  const auto& inserted = std::get<InsertClipArgs>(placed->commands[1].value);
  EXPECT_EQ(inserted.trackID, added.id);
  // No insert mode was passed in, and the plan fills in place.
  EXPECT_EQ(inserted.mode, InsertMode::place);
  EXPECT_EQ(inserted.clip.name, "Sunset");
  EXPECT_EQ(inserted.clip.content, ClipContent::media("med_existing"));
  EXPECT_EQ(inserted.clip.duration, (Time{3 * Time::per_second}));
  // The clip's ID is fixed in the plan itself, so a caller can name the clip before the commands
  // are applied.
  EXPECT_EQ(placed->clip_id, inserted.clip.id);
  EXPECT_EQ(placed->placed_as, "Background");
}

TEST(AssetServicePlacing, AGroupOfTakesBecomesOneClipWithAlternates) {
  const Project project = Project::standard("Talk");
  std::vector<AssetPlacement> takes;
  for (const char* name : {"take-one", "take-two", "take-three"}) {
    AssetPlacement take = placement_of(AssetKind::video, 4, std::string("assets/video/") + name + ".mov");
    // Each take needs an ID of its own; placement_of gives them all med_sunset00, and three equal
    // IDs could not show the order of the alternates.
    take.media->id = std::string("med_") + name;
    takes.push_back(take);
  }
  // The order of the takes is part of the result: the first one is shown and the rest follow as
  // given.
  const std::vector<std::string> ids = {"med_take-one", "med_take-two", "med_take-three"};

  auto background = AssetService::place_group_commands(takes, false, Time{0}, std::nullopt, std::nullopt, project);
  ASSERT_TRUE(background) << background.error().message;
  EXPECT_EQ(background->media_ids, ids);
  EXPECT_EQ(background->media_id, "med_take-one");
  std::vector<std::string_view> names;
  for (const EditCommand& command : background->commands) names.push_back(command.name());
  // All three files are added before the track and the clip, since the clip refers to every one of
  // them. There is one insertClip for the group, not one for each take.
  EXPECT_EQ(names, (std::vector<std::string_view>{"addMedia", "addMedia", "addMedia", "addTrack", "insertClip"}));
  const auto& inserted = std::get<InsertClipArgs>(background->commands.back().value);
  // The alternates list all the takes, including the first one, which the clip already shows.
  EXPECT_EQ(inserted.clip.alternates, ids);
  // The name is that of the first take, although each asset here is called Sunset, the name a
  // single placement gives its clip.
  EXPECT_EQ(inserted.clip.name, "take-one");
  EXPECT_EQ(background->clip_id, inserted.clip.id);

  // As B-roll the placing command becomes the clips it made, the first take's picture holding the alternates.
  auto broll = AssetService::place_group_commands(takes, true, Time{0}, std::nullopt, std::nullopt, project);
  ASSERT_TRUE(broll) << broll.error().message;
  // The ID is optional, so it is checked before the loop below dereferences it.
  ASSERT_TRUE(broll->clip_id);
  EXPECT_EQ(broll->placed_as, "B-roll");
  bool found = false;
  for (const EditCommand& command : broll->commands) {
    EXPECT_NE(command.name(), "placeMedia");
    // get_if gives null for other kinds of command, so they are passed over. The ID picks the clip
    // that carries the alternates out of any others the placing made.
    if (const auto* clip = std::get_if<InsertClipArgs>(&command.value); clip && clip->clip.id == *broll->clip_id) {
      found = true;
      EXPECT_EQ(clip->clip.alternates, ids);
    }
  }
  // Without this the loop would pass silently if no command carried the reported clip ID.
  EXPECT_TRUE(found);
  // Applied, the plan leaves one clip on the B-roll track.
  auto after = asset_service::project_after(project, broll->commands);
  ASSERT_TRUE(after) << after.error().message;

  // An empty group is an error with its own message, not a plan without commands.
  auto none = AssetService::place_group_commands({}, true, Time{0}, std::nullopt, std::nullopt, project);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "No takes to place.");
}

// A library behind the engine's seam whose catalogue is a map: a rescan or a font search can make an asset known,
// and each operation is counted.
class MapLibrary final : public seams::AssetLibrary {
 public:
  // An unknown ID is a success holding an empty optional; an error would mean that the lookup
  // itself failed.
  Result<std::optional<Asset>, ServiceError> asset(const std::string& id) const override {
    std::lock_guard lock(mutex_);
    if (auto found = known_.find(id); found != known_.end()) return std::optional<Asset>(found->second);
    return std::optional<Asset>();
  }
  // Keeps what follows the first colon, so builtin:x gives x. Without a colon, npos plus one wraps
  // to 0 and the whole ID is kept. It touches no shared state, so it takes no lock.
  Result<Asset, ServiceError> built_in_asset(const std::string& id) const override {
    return remote_asset("builtin", id.substr(id.find(':') + 1), AssetKind::sfx, "Built in");
  }
  std::optional<std::filesystem::path> playable_url(const Asset&) const override { return std::nullopt; }
  Result<AssetPlacement, ServiceError> use_(const std::string&, const project_folder::ProjectFolder&,
                                            const std::string&, const std::optional<std::string>&) const override {
    return unexpected(ServiceError::create(ServiceErrorCode::notImplemented, "not used"));
  }
  // The answer is empty even when the search makes a font known, so a caller finds the font only
  // by asking the catalogue again afterwards.
  std::vector<ProviderResults> search_providers(const ProviderQuery& query,
                                                const std::vector<std::string>& ids) const override {
    std::lock_guard lock(mutex_);
    searches.push_back({query, ids});
    if (query.text == "tilt warp") known_.emplace("fontsource:tilt-warp", font("tilt-warp"));
    return {};
  }
  Result<Asset, ServiceError> fetch(const std::string& id) const override {
    std::lock_guard lock(mutex_);
    ++fetches;
    // A planned failure wins over the catalogue, which lets an asset be known and still fail to
    // fetch.
    if (auto failure = failures.find(id); failure != failures.end()) return unexpected(failure->second);
    if (auto found = known_.find(id); found != known_.end()) return found->second;
    return unexpected(ServiceError::create(ServiceErrorCode::notFound, "the library's own not-found"));
  }
  Result<std::optional<ImportScanReport>, ServiceError> rescan_shared_library() const override {
    std::lock_guard lock(mutex_);
    ++rescans;
    // Emplace leaves an existing entry as it is, so a second rescan adds nothing and only the
    // count grows.
    known_.emplace("shared:new", remote_asset("shared", "new", AssetKind::sfx, "New"));
    return std::optional<ImportScanReport>();
  }

  static Asset font(const std::string& name) { return remote_asset("fontsource", name, AssetKind::font, name); }
  void know(const std::string& id) {
    Asset known = remote_asset("p", "x", AssetKind::sfx, id);
    // The ID is overwritten to match the map key, so a test can compare the fetched asset's ID
    // with the one it asked for.
    known.id = id;
    known_.emplace(id, known);
  }

  std::map<std::string, ServiceError> failures;
  // These are mutable because the seam's methods are const yet have to record their calls. Tests
  // read them without the lock, so only after the call under test has returned.
  mutable std::vector<std::pair<ProviderQuery, std::vector<std::string>>> searches;
  mutable int fetches = 0;
  mutable int rescans = 0;

 private:
  mutable std::mutex mutex_;
  mutable std::map<std::string, Asset> known_;
};

TEST(AssetServiceLibrary, FetchingFallsBackToTheSharedRescanAndTheFontSearchOnce) {
  // The braces take the asset's ID. As this is an ordinary string and not a compile-time constant,
  // fmt needs it wrapped in fmt::runtime.
  const std::string not_found =
      "No asset {} in the library. Search for it first (nimbrello assets search \"...\" --online), then use the ID "
      "the search gives.";
  const ServiceError unavailable = ServiceError::create(ServiceErrorCode::unavailable, "Pixabay is resting.");
  struct Case {
    const char* id;
    std::optional<std::string> fetched;  // the asset's ID, else the failure's message
    std::optional<ServiceError> failure;
    int rescans;
    std::size_t searches;
  };
  // The last two numbers are the rescans and searches expected. shared:new is unknown at first, so
  // one rescan finds it, while shared:known needs none. The bare prefixes differ: shared: still
  // costs a rescan, but fontsource: leaves no family to look for and is refused without a search.
  // A failure such as unavailable is passed on with no fallback.
  const std::vector<Case> cases = {
      {"shared:new", "shared:new", std::nullopt, 1, 0},
      {"shared:known", "shared:known", std::nullopt, 0, 0},
      {"shared:", std::nullopt,
       ServiceError::create(ServiceErrorCode::notFound, fmt::format(fmt::runtime(not_found), "shared:")), 1, 0},
      {"fontsource:tilt-warp", "fontsource:tilt-warp", std::nullopt, 0, 1},
      {"fontsource:no-such-face", std::nullopt,
       ServiceError::create(ServiceErrorCode::notFound,
                            fmt::format(fmt::runtime(not_found), "fontsource:no-such-face")),
       0, 1},
      {"fontsource:", std::nullopt,
       ServiceError::create(ServiceErrorCode::notFound, fmt::format(fmt::runtime(not_found), "fontsource:")), 0, 0},
      // Known but gone from its provider: the library's own answer, no search.
      {"fontsource:known", std::nullopt,
       ServiceError::create(ServiceErrorCode::notFound, "the library's own not-found"), 0, 0},
      {"pixabay:busy", std::nullopt, unavailable, 0, 0},
  };
  for (const Case& c : cases) {
    // A new library for each case starts the counts at zero and forgets what an earlier rescan or
    // search made known.
    MapLibrary library;
    library.know("shared:known");
    library.know("fontsource:known");
    library.failures.emplace("fontsource:known",
                             ServiceError::create(ServiceErrorCode::notFound, "the library's own not-found"));
    library.failures.emplace("pixabay:busy", unavailable);
    auto fetched = AssetService::fetched(library, c.id);
    if (c.fetched) {
      ASSERT_TRUE(fetched) << c.id << ": " << fetched.error().message;
      EXPECT_EQ(fetched->id, *c.fetched) << c.id;
    } else {
      ASSERT_FALSE(fetched) << c.id;
      EXPECT_EQ(fetched.error(), *c.failure) << c.id;
    }
    EXPECT_EQ(library.rescans, c.rescans) << c.id;
    ASSERT_EQ(library.searches.size(), c.searches) << c.id;
    // Without a search there is no first entry to read below.
    if (c.searches == 0) continue;
    // The family with spaces, fonts only, one page of 50, the font provider alone.
    const auto& [query, ids] = library.searches.front();
    // The prefix fontsource: is 11 characters long, so substr(11) leaves the bare name, and its
    // hyphens have become spaces in the query.
    EXPECT_EQ(query.text, std::string(c.id).substr(11) == "tilt-warp" ? "tilt warp" : "no such face") << c.id;
    EXPECT_EQ(query.kinds, std::set<AssetKind>{AssetKind::font});
    EXPECT_EQ(query.per_page, 50);
    EXPECT_EQ(ids, std::vector<std::string>{"fontsource"});
  }
}

TEST(AssetServiceLibrary, OfflineOnlyForExactlyOneAndUnknownIdsSayWhatToDo) {
  LibraryRoot scratch("asset-service");
  // Only the exact value 1 turns the network off; true leaves the ordinary transport in place.
  // Each value gets a root of its own, so the second library doesn't open the first one's
  // catalogue.
  for (const auto& [value, offline] : std::vector<std::pair<std::string, bool>>{{"1", true}, {"true", false}}) {
    auto library =
        AssetService::standard_library({{"SV_ENGINE_ASSETS_ROOT", (scratch.folder() / ("root-" + value)).string()},
                                        {"SV_ENGINE_ASSETS_OFFLINE", value},
                                        {"SV_ENGINE_LIBRARY", (scratch.folder() / "shared").string()}});
    ASSERT_TRUE(library) << library.error().message;
    // The cast gives null for any other transport, so this compares the type chosen and sends
    // nothing.
    EXPECT_EQ(dynamic_cast<OfflineTransport*>((*library)->environment().transport.get()) != nullptr, offline) << value;
    EXPECT_EQ((*library)->shared_library(), scratch.folder() / "shared");
    // The rest fetches and searches, so it runs only on the library whose transport refuses every
    // request.
    if (!offline) continue;
    const OpenedAssetLibrary seam(*library);
    auto missing = AssetService::fetched(seam, "pixabay:404");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              ServiceError::create(ServiceErrorCode::notFound,
                                   "No asset pixabay:404 in the library. Search for it first (nimbrello assets search "
                                   "\"...\" --online), then use the ID the search gives."));
    // A prefix with no name and a search that can't reach its provider both come back as false.
    EXPECT_FALSE(AssetService::look_up_fontsource(seam, "fontsource:"));
    EXPECT_FALSE(AssetService::look_up_fontsource(seam, "fontsource:tilt-warp"));

    // A built-in sound the library hasn't catalogued yet is catalogued and fetched.
    ASSERT_TRUE(BuiltInSoundsProvider::folder()) << "the build copies the built-in sounds beside its programs";
    // This succeeds although the transport is offline, so it can't depend on a request.
    auto whoosh = AssetService::fetched(seam, "builtin:card-whoosh-in");
    ASSERT_TRUE(whoosh) << whoosh.error().message;
    EXPECT_EQ(whoosh->state, AssetState::normalised);
    EXPECT_EQ(whoosh->kind, AssetKind::sfx);
  }
}

TEST(AssetServiceLibrary, AServicesBaseSendsEveryWebProviderToTheLoopbackService) {
  LibraryRoot scratch("asset-service-base");
  testing_support::LoopbackService service;
  service.answer("/svgl/api", 200, testing_support::provider_answer("svgl_logos.json"));
  // Without a base the variable is left out of the environment altogether, which gives the library
  // its ordinary addresses.
  const auto open = [&](const std::string& root, std::optional<std::string> base) {
    std::map<std::string, std::string> environment{{"SV_ENGINE_ASSETS_ROOT", (scratch.folder() / root).string()},
                                                   {"SV_ENGINE_LIBRARY", (scratch.folder() / "shared").string()},
                                                   {"CORVELIN_MEMORY_KEYS", "1"}};
    if (base) environment["CORVELIN_SERVICES_BASE"] = *base;
    auto library = AssetService::standard_library(environment);
    // An ASSERT returns void and can't be used in a lambda that returns a value, so a failure is
    // noted here and null handed back for the caller to check.
    EXPECT_TRUE(library) << library.error().message;
    return library ? std::move(library).value() : nullptr;
  };

  const std::shared_ptr<AssetLibrary> below = open("below", service.base());
  ASSERT_TRUE(below);
  // Each provider gets its own path below the base, such as the base followed by /svgl, so one
  // service can tell them apart.
  for (const std::string id : {"noto", "iconify", "svgl", "fontsource", "pixabay", "fal"}) {
    const std::optional<std::string> site = below->provider(id)->website();
    ASSERT_TRUE(site) << id;
    EXPECT_TRUE(site->starts_with(service.base() + "/" + id)) << *site;
  }
  auto found = below->search_provider("svgl", ProviderQuery::create("acme"));
  ASSERT_TRUE(found) << found.error().to_string();
  EXPECT_FALSE(found->empty());
  // The provider's path prefix and its own /api are joined in the request, and the search made
  // exactly one.
  EXPECT_EQ(service.targets(), std::vector<std::string>{"/svgl/api"});

  // A base that isn't a loopback one is ignored: the real services stay.
  const std::shared_ptr<AssetLibrary> kept = open("kept", "https://services.example");
  ASSERT_TRUE(kept);
  // Each is compared with a library opened without any base, so the test doesn't have to spell out
  // the real addresses.
  for (const std::string id : {"iconify", "fal"})
    EXPECT_EQ(kept->provider(id)->website(), open("plain-" + id, std::nullopt)->provider(id)->website()) << id;
}

}  // namespace
}  // namespace corvelin
