/*
 * Exercises the clip-name search, the camera naming, the choice of main takes and the voice check
 * on items built in memory, with no media files read. Tables of cases cover the two text
 * functions. The tests of separate_angles look at both of its results, the returned notes and the
 * roles changed in the list passed in. The take helper builds an item that passes the filter, so a
 * test alters just the field it is about.
 */
#include "media/io/probe/camera_takes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::av::camera_takes {
namespace {

TEST(CameraTakes, CameraLetters) {
  // Some of the rejected names still contain a later start: in "1A001_C002_0815AB" the A fails
  // because of the digit before it, then C002 is tried after its underscore and fits no form.
  // "A0001_C002_0815AB" fails because a digit stands where a form wants an underscore or a C.
  const std::vector<std::pair<std::string, std::optional<char>>> cases = {
      {"A001_C002_0815AB.mov", 'A'},
      {"B002C005_150815_R1AB.mov", 'B'},
      {"A001_08151412_C001.mov", 'A'},
      {"recordings/Take 2 A001_C002_0815AB_proxy.mov", 'A'},
      {"Z999_Y000_000012.MOV", 'Z'},
      {"-C001_08151412_C001", 'C'},  // no extension; a separator before
      {"x A001_C002_0815AB.mp4", 'A'},
      {"é_D001_C002_0815AB.mov", 'D'},
      {"A001_C002_0815AB-B002C005_150815_R1AB.mov", 'A'},  // the first position wins
      {"A01_C002_0815AB B002C005_150815_R1AB.mov", 'B'},   // a later clip name still counts
      {"xA001_C002_0815AB.mov", std::nullopt},             // after a letter
      {"1A001_C002_0815AB.mov", std::nullopt},             // after a digit
      {"A001_C002_0815ABC.mov", std::nullopt},             // a letter after the end
      {"A001_C002_0815AB0.mov", std::nullopt},             // a digit after the end
      {"A001_C002_0815AB\xcc\x81.mov", std::nullopt},      // a combining mark makes the last letter another
      {"a001_c002_0815ab.mov", std::nullopt},
      {"A001_c002_0815AB.mov", std::nullopt},
      {"A001.mov", std::nullopt},
      {"A01_C002_0815AB.mov", std::nullopt},
      {"A0001_C002_0815AB.mov", std::nullopt},
      {"A001_C002_0815A.mov", std::nullopt},
      {"A001_08151412_c001.mov", std::nullopt},
      {"A001_C002_0815AB/clip.mov", std::nullopt},  // only the file's own name counts
      {"", std::nullopt},
      {"\xff\xff", std::nullopt},
  };
  // The path is added to the message, as the cases share one expectation.
  for (const auto& [path, letter] : cases) EXPECT_EQ(camera_letter_in_path(path), letter) << path;
}

TEST(CameraTakes, CameraNames) {
  using Name = std::optional<std::string>;
  struct Case {
    Name make, model, name;
  };
  // The accented pair shows that the comparison ignores case beyond ASCII, and the result keeps
  // the model's own spelling. In the last case the make begins with the model, not the other way
  // round, so both are joined.
  const std::vector<Case> cases = {
      {std::nullopt, "iPhone 15 Pro", "iPhone 15 Pro"},
      {"Apple", "", "Apple"},
      {"Apple", std::nullopt, "Apple"},
      {" \t", "  ", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
      {"", " ILCE-7M3\n", "ILCE-7M3"},
      {"canon", "Canon EOS R5", "Canon EOS R5"},
      {" SONY ", " ILCE-7M3 ", "SONY ILCE-7M3"},
      {"ÉCLAIR", "éclair NPR", "éclair NPR"},
      {"Canon EOS", "Canon", "Canon EOS Canon"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(camera_name(c.make, c.model), c.name) << c.make.value_or("<none>") << " / " << c.model.value_or("<none>");
}

// An absent length leaves the duration unset, which separate_angles must treat as 0.
MediaItem take(std::string id, std::string path, std::optional<double> seconds) {
  MediaItem item = MediaItem::with_id(std::move(id), std::move(path), MediaKind::video, MediaRole::camera);
  item.hasVideo = true;
  if (seconds) item.duration = Time::from_seconds(*seconds);
  return item;
}

// Keeps the order of the items, so one comparison checks the changed roles and the untouched ones.
std::vector<MediaRole> roles_of(const std::vector<MediaItem>& items) {
  std::vector<MediaRole> roles;
  for (const MediaItem& item : items) roles.push_back(item.role);
  return roles;
}

TEST(CameraTakes, AnglesOnTheLongestTakeOfAFolder) {
  std::vector<MediaItem> items = {
      take("a1", "shoot/A001_C001_0101AA.mov", 60),
      take("b1", "shoot/B001_C001_0101BB.mov", 58),
      take("a2", "shoot/A001_C002_0101CC.mov", 20),
  };
  // With 60 seconds a1 is the main take. The 58-second b1 comes from another camera and becomes an
  // angle, while a2 stays a camera take, though much shorter, because it shares the letter A.
  const std::vector<media_scanner::CameraTakeNote> notes = separate_angles(items, {"a1", "b1", "a2"});
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0],
            (media_scanner::CameraTakeNote{"b1", "shoot/B001_C001_0101BB.mov",
                                           "camera B's angle on camera A's take, shoot/A001_C001_0101AA.mov"}));
  EXPECT_EQ(roles_of(items), (std::vector{MediaRole::camera, MediaRole::broll, MediaRole::camera}));
}

TEST(CameraTakes, MainTakeByDurationThenOrder) {
  // Equal lengths: the earlier one is main, and takes of its own camera are left alone.
  std::vector<MediaItem> same = {take("b1", "B001_C001_0101AA.mov", 30), take("b2", "B001_C002_0101AA.mov", 30)};
  // Both clips carry the letter B, so there is no other camera to turn into an angle.
  EXPECT_TRUE(separate_angles(same, {"b1", "b2"}).empty());
  EXPECT_EQ(roles_of(same), (std::vector{MediaRole::camera, MediaRole::camera}));

  // A take without a duration counts as 0; an id outside the set is never changed but can be main.
  std::vector<MediaItem> items = {
      take("c", "C001_C001_0101AA.mov", std::nullopt),
      take("a", "A001_C001_0101AA.mov", 90),
      take("b", "B001_C001_0101AA.mov", 45),
  };
  // The id "a" is left out on purpose: its 90 seconds still make it the main take. "c" comes first
  // in the list and is the candidate until the longer "a" replaces it.
  const auto notes = separate_angles(items, {"b", "c"});
  ASSERT_EQ(notes.size(), 2u);
  // The list has c before b, so this order comes from sorting by path.
  EXPECT_EQ(notes[0].id, "b");
  EXPECT_EQ(notes[0].reason, "camera B's angle on camera A's take, A001_C001_0101AA.mov");
  EXPECT_EQ(notes[1].id, "c");
  EXPECT_EQ(notes[1].reason, "camera C's angle on camera A's take, A001_C001_0101AA.mov");
  EXPECT_EQ(roles_of(items), (std::vector{MediaRole::broll, MediaRole::camera, MediaRole::broll}));
}

TEST(CameraTakes, OnlyLetteredCameraVideosOfOneFolderAreCandidates) {
  // This item and the next two have the letter B and last 100 seconds against 10 for "a". If one
  // got through the filter it would become the main take and turn "a" into broll. Each fails one
  // condition: kind, picture or role.
  MediaItem sound = take("s", "x/B001_C001_0101AA.mov", 100);
  sound.kind = MediaKind::audio;
  MediaItem no_picture = take("n", "x/B002_C001_0101AA.mov", 100);
  no_picture.hasVideo = false;
  MediaItem screen = take("r", "x/B003_C001_0101AA.mov", 100);
  screen.role = MediaRole::screen;
  std::vector<MediaItem> items = {
      take("a", "x/A001_C001_0101AA.mov", 10),    sound, no_picture, screen,
      take("u", "x/camera take.mov", 500),         // no letter: never main
      take("b", "y/B001_C001_0101AA.mov", 5),      // another folder
      take("c", "x/sub/C001_C001_0101AA.mov", 5),  // and another
  };
  // A copy is needed because separate_angles works on the list itself. Comparing whole items also
  // catches a change to something other than the role.
  const std::vector<MediaItem> before = items;
  // All ids are allowed, so the set is not what keeps the items unchanged. Once filtered, x, y and
  // x/sub hold one lettered take each, and that take is its folder's main one.
  EXPECT_TRUE(separate_angles(items, {"a", "s", "n", "r", "u", "b", "c"}).empty());
  EXPECT_EQ(items, before);
}

TEST(CameraTakes, NotesSortedByPathAcrossFolders) {
  // The main takes are z_a and a_c with 2 seconds each, one per folder, which leaves three angles.
  // The z folder is listed first, so the expected order differs from the order of the items.
  std::vector<MediaItem> items = {
      take("z_b", "z/B001_C001_0101AA.mov", 1), take("z_a", "z/A001_C001_0101AA.mov", 2),
      take("a_d", "a/D001_C001_0101AA.mov", 1), take("a_c", "a/C001_C001_0101AA.mov", 2),
      take("a_e", "a/E001_C001_0101AA.mov", 1),
  };
  const auto notes = separate_angles(items, {"z_b", "z_a", "a_d", "a_c", "a_e"});
  std::vector<std::string> paths;
  for (const auto& note : notes) paths.push_back(note.path);
  EXPECT_EQ(paths,
            (std::vector<std::string>{"a/D001_C001_0101AA.mov", "a/E001_C001_0101AA.mov", "z/B001_C001_0101AA.mov"}));
}

TEST(CameraTakes, VoiceCandidates) {
  // Builds a sound that meets the conditions on kind, role and audio, leaving path and length to
  // the case.
  auto sound = [](std::string path, double seconds) {
    MediaItem item = MediaItem::with_id("s", std::move(path), MediaKind::audio, MediaRole::music);
    item.hasAudio = true;
    item.duration = Time::from_seconds(seconds);
    return item;
  };
  // The limit is inclusive: 10 seconds count, 9.9 below do not.
  EXPECT_TRUE(is_voice_candidate(sound("voice.m4a", 10)));
  EXPECT_TRUE(is_voice_candidate(sound("narration.wav", 600)));
  EXPECT_FALSE(is_voice_candidate(sound("voice.m4a", 9.9)));
  EXPECT_FALSE(is_voice_candidate(sound("Music/voice.m4a", 60)));  // the path settles the role
  // Here the words of the file name settle the role, not a folder as in the case before.
  EXPECT_FALSE(is_voice_candidate(sound("theme song.m4a", 60)));
  // From here each item breaks one condition of an otherwise accepted 60-second sound.
  MediaItem sfx = sound("voice.m4a", 60);
  sfx.role = MediaRole::sfx;
  EXPECT_FALSE(is_voice_candidate(sfx));
  MediaItem silent = sound("voice.m4a", 60);
  silent.hasAudio = false;
  EXPECT_FALSE(is_voice_candidate(silent));
  // A missing duration must give false without its value being read.
  MediaItem unknown = sound("voice.m4a", 60);
  unknown.duration.reset();
  EXPECT_FALSE(is_voice_candidate(unknown));
  MediaItem movie = sound("voice.mov", 60);
  movie.kind = MediaKind::video;
  EXPECT_FALSE(is_voice_candidate(movie));

  // Names that suggest a camera or a voice are used, to show that even these yield no reason.
  EXPECT_EQ(reason(sound("a-camera.mov", 60), "/p/a-camera.mov"), std::nullopt);
  EXPECT_EQ(voice_reason(sound("voice.m4a", 60), "/p/voice.m4a"), std::nullopt);
}

}  // namespace
}  // namespace corvelin::av::camera_takes
