// Placing kit sounds on busy timelines, and which tracks carry the voice and follow the kit's chain.
#include "api/kits/kit_sounds.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "api/seams/media_jobs.h"
#include "core/files/project_folder.h"
#include "core/model/testing/test_timeline.h"
#include "media/sound/testing/render_test_support.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// The fixed id "med_new" lets a test tell this item from media the project already holds.
MediaItem sound_item(std::string path, std::optional<Time> duration) {
  MediaItem item = MediaItem::with_id("med_new", std::move(path), MediaKind::audio, MediaRole::sfx);
  item.duration = duration;
  return item;
}

// The kinds of the commands in order, and the track the clip goes on (empty for a new track).
std::pair<std::vector<std::string>, std::string> summary(const std::vector<EditCommand>& commands) {
  // Keeps the commands in order, because a media or track must be added before the clip that uses
  // it. Commands of other kinds would add nothing to the list.
  std::vector<std::string> kinds;
  std::string track;
  for (const EditCommand& command : commands) {
    if (std::holds_alternative<AddMediaArgs>(command.value)) kinds.push_back("addMedia");
    // The name is read without a check, so a track added without one must not reach this helper.
    if (const auto* add = std::get_if<AddTrackArgs>(&command.value)) kinds.push_back("addTrack " + *add->name);
    if (const auto* insert = std::get_if<InsertClipArgs>(&command.value)) {
      kinds.push_back("insertClip");
      track = insert->trackID;
    }
  }
  return {kinds, track};
}

TEST(KitSounds, PlacementFindsAFreeTrackOfTheRolesName) {
  // The SFX tracks are busy from 0 to 2 and from 2.5 to 4.5 seconds. A two-second sound at 0 fits
  // only the second, at 1 it covers 1 to 3 and hits both, and at 5 it fits both, so the first
  // wins.
  Track busy = audio("sfx1", "SFX", RippleMode::follow, {media_clip("c1", 0, 2, "med_old")});
  Track free_later = audio("sfx2", "SFX", RippleMode::follow, {media_clip("c2", 2.5, 2, "med_old")});
  // This track is empty and comes first, so it would win most of the cases if its lock were
  // ignored.
  Track locked = audio("sfx0", "SFX", RippleMode::follow);
  locked.locked = true;
  Project project = timeline({locked, busy, free_later, audio("m1", "Music", RippleMode::follow)});
  MediaItem placed = sound_item(".kit/k/1/sounds/whoosh.wav", sec(2));
  // Existing media with the same path as the placed sound, which is why no case expects
  // "addMedia".
  project.media.push_back(MediaItem::with_id("med_old", placed.path, MediaKind::audio, MediaRole::sfx));
  // The clip's length comes from this existing item and not from `placed`, so it needs the two
  // seconds the cases are built on.
  project.media.back().duration = sec(2);

  // `track` is the track asked for and `on` the one expected. The last two cases ask for the same
  // busy track: `place` takes it, while `overwrite` falls back to the free track of that name.
  struct Case {
    std::string role;
    double at;
    std::optional<std::string> track;
    std::optional<InsertMode> mode;
    std::vector<std::string> kinds;
    std::string on;
  } cases[] = {
      {"whoosh", 0, std::nullopt, std::nullopt, {"insertClip"}, "sfx2"},              // sfx1 is busy then
      {"whoosh", 1, std::nullopt, std::nullopt, {"addTrack SFX", "insertClip"}, ""},  // every SFX busy
      {"whoosh", 5, std::nullopt, std::nullopt, {"insertClip"}, "sfx1"},              // the locked one passed
      {"bed", 0, std::nullopt, std::nullopt, {"insertClip"}, "m1"},
      {"intro", 0, std::string("sfx0"), std::nullopt, {"insertClip"}, "sfx2"},       // locked: name rule
      {"intro", 0, std::string("sfx1"), InsertMode::place, {"insertClip"}, "sfx1"},  // busy, but place
      {"intro", 0, std::string("sfx1"), InsertMode::overwrite, {"insertClip"}, "sfx2"},
  };
  for (const Case& c : cases) {
    auto [commands, name] = kits::kit_sound_commands(project, placed, c.role, sec(c.at), c.track, c.mode, -6);
    auto [kinds, on] = summary(commands);
    EXPECT_EQ(kinds, c.kinds) << c.role << " at " << c.at;
    // A new track gets its id at run time, so there is no fixed value to compare in that case.
    if (!c.on.empty()) {
      EXPECT_EQ(on, c.on) << c.role << " at " << c.at;
    }
    EXPECT_EQ(name, c.role == "bed" ? "Music" : "SFX");
  }
}

TEST(KitSounds, NewMediaAndClipFields) {
  // With no media and no tracks to reuse, placement needs all three commands: media, track, then
  // clip.
  Project project = timeline({});
  auto [commands, name] = kits::kit_sound_commands(project, sound_item("s.wav", Time{}), "drum-roll", sec(3),
                                                   std::nullopt, std::nullopt, -4.5);
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<AddMediaArgs>(commands[0].value));
  const auto& insert = std::get<InsertClipArgs>(commands[2].value);
  // The clip must name the very id the new track is created with, or it would point at no track.
  EXPECT_EQ(insert.trackID, *std::get<AddTrackArgs>(commands[1].value).id);
  // The clip's name is made from the role, with the hyphen turned into a space and a capital first
  // letter.
  EXPECT_EQ(insert.clip.name, "Drum roll");
  EXPECT_EQ(insert.clip.duration, sec(1));  // a zero duration gives one second
  EXPECT_EQ(insert.clip.start, sec(3));
  EXPECT_EQ(insert.clip.audio->gainDB, -4.5);
  EXPECT_EQ(std::get<MediaContent>(insert.clip.content.value).mediaID, "med_new");
}

TEST(KitSounds, ItemsAreProbedWithTheRolesMediaRoleAndTheProjectsPath) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("corvelin-kit-sound-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(render::testing_support::write_sound(dir / "bed.wav", std::vector<float>(2 * 4800, 0.1f)));
  const auto folder = project_folder::ProjectFolder::create(dir);
  auto jobs = seams::media_jobs();
  const std::pair<std::string, MediaRole> roles[] = {
      {"bed", MediaRole::music}, {"intro", MediaRole::sfx}, {"drum-roll", MediaRole::sfx}};
  // The same file is probed for every role, so a difference in media role can come only from the
  // role's name.
  for (const auto& [role, media_role] : roles) {
    auto item = kits::kit_sound_item(*jobs, folder, dir / "bed.wav", ".kit/k/1/sounds/bed.wav", role);
    ASSERT_TRUE(item) << item.error().message;
    EXPECT_EQ(item->role, media_role) << role;
    // The path passed as text must win over the absolute path that was probed.
    EXPECT_EQ(item->path, ".kit/k/1/sounds/bed.wav");
    // The rest of the id is new on each call, so only its prefix can be checked.
    EXPECT_EQ(item->id.substr(0, 3), "med");
    EXPECT_TRUE(item->hasAudio);
  }
  auto missing = kits::kit_sound_item(*jobs, folder, dir / "gone.wav", "gone.wav", "pop");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "badRequest");
  std::filesystem::remove_all(dir);
}

TEST(KitExportPresets, OnlyAnArrayGivesPresets) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("corvelin-kit-presets-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(kits::own_export_presets().empty());  // a test run reads nothing without the override
  ::setenv("CORVELIN_APP_SUPPORT", dir.c_str(), 1);
  // Empty text stands for a missing file. A lone object is valid JSON but not an array, so it
  // gives nothing, while an array counts every element, even the bare 7.
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0}, {R"({"id":"a"})", 0}, {"[{\"id\":\"a\"},7]", 2}, {"not json", 0}};
  for (const auto& [text, count] : cases) {
    // Each case starts without the previous one's file; with empty text none is written, so the
    // file stays missing.
    std::filesystem::remove(dir / "export-presets.json");
    if (!text.empty()) std::ofstream(dir / "export-presets.json") << text;
    EXPECT_EQ(kits::own_export_presets().size(), count) << text;
  }
  ::unsetenv("CORVELIN_APP_SUPPORT");
  std::filesystem::remove_all(dir);
}

TEST(KitVoice, VoiceTracksAndWhetherTheyFollowTheKit) {
  VoiceChain chain;
  // Two speech clips on one track check that it is listed once.
  Track mic = audio("a1", "Mic", RippleMode::cut, {media_clip("s1", 0, 2), media_clip("s2", 2, 2)});
  Track second = audio("a2", "Mic 2", RippleMode::cut, {media_clip("s3", 0, 2)});
  // This track holds speech as well, so only its lock can keep it out of the result.
  Track locked = audio("a3", "Mic 3", RippleMode::cut, {media_clip("s4", 0, 2)});
  locked.locked = true;
  Project project =
      timeline({mic, second, locked, audio("m", "Music", RippleMode::follow, {media_clip("m1", 0, 2, "med_music")})});
  // The Music track's clip uses this item, whose role is music, so the track must not count as
  // voice.
  project.media.push_back(MediaItem::with_id("med_music", "bed.wav", MediaKind::audio, MediaRole::music));
  const auto tracks = kits::voice_tracks(project);
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0]->id, "a1");
  EXPECT_EQ(tracks[1]->id, "a2");

  // Three states: `absent` has no setting, `none` is a setting that asks for no chain, and `some`
  // asks for one.
  const std::optional<std::optional<VoiceChain>> absent, none = std::optional<VoiceChain>(), some = chain;
  EXPECT_FALSE(kits::voice_from_kit(project, absent));
  // No track has a chain yet, which is exactly what `none` asks for.
  EXPECT_TRUE(kits::voice_from_kit(project, none));
  EXPECT_FALSE(kits::voice_from_kit(project, some));
  // With a chain on one of the two voice tracks, neither setting holds, since all of them must
  // agree.
  project.audioTracks[0].voiceChain = chain;
  EXPECT_FALSE(kits::voice_from_kit(project, none));
  EXPECT_FALSE(kits::voice_from_kit(project, some));
  project.audioTracks[1].voiceChain = chain;
  EXPECT_TRUE(kits::voice_from_kit(project, some));
  // Without voice tracks the answer is false, even for `none`, which no track contradicts.
  EXPECT_FALSE(kits::voice_from_kit(timeline({}), none));
}

}  // namespace
}  // namespace corvelin
