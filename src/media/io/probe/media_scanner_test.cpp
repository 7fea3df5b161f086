/*
 * Pins down the path rules, the probe fallback and the relinking of missing items, using literal
 * paths and hand-built items with no files on disk. Most of the tests are tables of inputs and
 * expected answers, and each table check prints its path or name so that a failing row can be
 * found. Many rows sit on a boundary between two rules, so a change in rule order or in whole-word
 * matching shows up here. The last two tests build MediaItem values and check which differences
 * matter and which fields survive.
 */
#include "media/io/probe/media_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::media_scanner {
namespace {

using R = MediaRole;

TEST(MediaScanner, KindFromTheExtension) {
  // The extension is what follows the last dot, so "a.mov.bak" has no kind. A name that is nothing
  // but a dot and letters, such as ".mov", has no extension, and "mov" without a dot has none
  // either.
  const std::vector<std::pair<std::string, std::optional<MediaKind>>> cases = {
      {"a/b/clip.MOV", MediaKind::video},
      {"x.m4v", MediaKind::video},
      {"take.Aiff", MediaKind::audio},
      {"x.caf", MediaKind::audio},
      {"still.WebP", MediaKind::image},
      {"p.heic", MediaKind::image},
      {"notes.txt", std::nullopt},
      {".mov", std::nullopt},
      {"a.", std::nullopt},
      {"", std::nullopt},
      {"mov", std::nullopt},
      {"a.mov.bak", std::nullopt},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(media_kind_for_path(path), kind) << path;
}

TEST(MediaScanner, RoleGuessesInRuleOrder) {
  // The certain flag is checked with the role because callers act on it: a default and a real
  // match can share a role, as "voice.m4a" and "bed.caf" both give music but only the second is
  // certain.
  struct Case {
    std::string path;
    MediaRole role;
    bool certain;
  };
  // Several rows satisfy two rules at once and so fix their order. "Music/Take 3-SCREEN.MOV" has a
  // role folder and a suffix, and the suffix wins; "broll.sticker.mov" has two role words, and
  // broll wins. The rows with stray bytes check that malformed UTF-8 does not hide a suffix or a
  // word.
  const std::vector<Case> cases = {
      // Name suffixes, video and sound only; the stem may be the suffix alone.
      {"recordings/Take 3-camera.mov", R::camera, true},
      {"recordings/Take 3-screen.mp4", R::screen, true},
      {"recordings/Take 3-audio.m4a", R::camera, true},
      {"-audio.m4a", R::camera, true},
      {"Music/Take 3-SCREEN.MOV", R::screen, true},  // a suffix comes before any folder
      {"shot-camera.png", R::image, false},          // not for stills
      // Folders: compared whole and lower-cased, the innermost matching one wins, however deep.
      {"/Users/ann/Music/intro.mov", R::music, true},
      {"media/Stickers/wave.MOV", R::sticker, true},
      {"a/b/Sound Effects/x/hit.wav", R::sfx, true},
      {"music/gfx/x/logo.png", R::graphic, true},
      {"b roll/screen.mov", R::broll, true},
      {"//sfx//take.mov", R::sfx, true},
      {"Motion Graphics/lower third.mov", R::graphic, true},
      {"my music/theme.mov", R::other, false},  // a folder that only contains the word
      {"sfx", R::other, false},                 // the name is no folder
      // Words of a video's name.
      {"my-b-roll-shot.mp4", R::broll, true},
      {"screen cam.mov", R::camera, true},
      {"Screen Recording 2024.mov", R::screen, true},
      {"take_03 webcam-a.mov", R::camera, true},
      {"FaceCam.mov", R::camera, true},
      {"broll.sticker.mov", R::broll, true},
      {"sticker.mov", R::sticker, true},
      {"cam1.mov", R::other, false},
      {"camé.mov", R::other, false},     // é is a letter, so the word is camé
      {"ÉTÉ CAM.MOV", R::camera, true},  // lower-cased as a whole
      // Words of a sound's name.
      {"whoosh_01.wav", R::sfx, true},
      {"Big Impact.aif", R::sfx, true},
      {"theme track.mp3", R::music, true},
      {"bed.caf", R::music, true},
      {"voice.m4a", R::music, false},
      {"my-b-roll.wav", R::music, false},
      // Words of a still's name.
      {"sticker.png", R::sticker, true},
      {"photo.HEIC", R::image, false},
      // No class.
      {"notes.txt", R::other, false},
      {"stickers.txt", R::other, false},
      {".mov", R::other, false},
      {"", R::other, false},
      {"/", R::other, false},
      {"\xff\xfe-camera.mov", R::camera, true},
      {"bad\xc3/Take\xff cam.mov", R::camera, true},
  };
  for (const Case& c : cases) {
    // The inner parentheses keep the commas of the braced value from being read as macro argument
    // separators.
    EXPECT_EQ(role_guess_for_path(c.path), (RoleGuess{c.role, c.certain})) << c.path;
    // Both entry points must agree on each row, certain flag included.
    EXPECT_EQ(role_for_path(c.path), role_guess_for_path(c.path)) << c.path;
  }
}

TEST(MediaScanner, ProbeFallbackForUncertainSounds) {
  const Time eight = Time::from_seconds(8), ten = Time::from_seconds(10);
  // The largest duration below ten seconds that Time can hold, one flick less, so the limit is
  // tested from both sides.
  const Time just_under_ten{ten.flicks - 1};
  // "voice.m4a" matches no suffix, folder or word, so its uncertain music guess is open to the
  // probe. The role changes to sfx but the flag stays false.
  EXPECT_EQ(role_for_path_kind("voice.m4a", MediaKind::audio, eight), (RoleGuess{R::sfx, false}));
  EXPECT_EQ(role_for_path_kind("voice.m4a", MediaKind::audio, just_under_ten), (RoleGuess{R::sfx, false}));
  EXPECT_EQ(role_for_path_kind("voice.m4a", MediaKind::audio, ten), (RoleGuess{R::music, false}));
  EXPECT_EQ(role_for_path_kind("voice.m4a", MediaKind::audio, std::nullopt), (RoleGuess{R::music, false}));
  // A movie that holds only sound.
  EXPECT_EQ(role_for_path_kind("clip.mov", MediaKind::audio, eight), (RoleGuess{R::sfx, false}));
  // Certain guesses and other kinds keep the guess.
  EXPECT_EQ(role_for_path_kind("theme track.mp3", MediaKind::audio, eight), (RoleGuess{R::music, true}));
  // Eight seconds would make an uncertain sound sfx; here the probed kind is video, so the
  // duration is ignored.
  EXPECT_EQ(role_for_path_kind("clip.mov", MediaKind::video, eight), (RoleGuess{R::other, false}));
  EXPECT_EQ(role_for_path_kind("photo.jpg", MediaKind::image, std::nullopt), (RoleGuess{R::image, false}));
}

TEST(MediaScanner, SkippedFolders) {
  // The names are compared whole, so "export" and "exports2" are entered. "wfp.dir" is entered
  // too, because the suffix includes its leading dot. The empty name checks the guard in front of
  // the first-character test.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", false},        {".Git", true},         {".vantle", true},      {".state", true},
      {"Exports", true},  {"Node_Modules", true}, {"Edit.wfp.dir", true}, {"export", false},
      {"wfp.dir", false}, {"recordings", false},  {"exports2", false},    {"\xff", false},
  };
  for (const auto& [name, skipped] : cases) EXPECT_EQ(is_skipped_folder(name), skipped) << name;
}

TEST(MediaScanner, CameraReasons) {
  // The suffix is read from the file's name alone: in "camera-audio/face.mov" the folder ends in
  // "-audio" and does not count. The last reason is the fallback, which even an empty path gets.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"A-CAMERA.MOV", "named like a revaza-du camera file"},
      {"rec/Take 1-camera.mov", "named like a revaza-du camera file"},
      {"-audio.m4a", "named like a revaza-du audio take"},
      {"face.mov", "its name says camera"},
      {"camera-audio/face.mov", "its name says camera"},
      {"", "its name says camera"},
  };
  for (const auto& [path, reason] : cases) EXPECT_EQ(camera_reason_for_path(path), reason) << path;
}

TEST(MediaScanner, RenameMatchesOnSizeAndContent) {
  const std::string hash(64, 'a');
  MediaItem item = MediaItem::with_id("med_1", "old.mov", MediaKind::video, R::camera);
  // The text form is size, modification date and content hash joined by hyphens, whereas the
  // Fingerprint values below list the hash first, then size, then date.
  item.fingerprint = "1000-1700000000000-" + hash;
  const fingerprint::Fingerprint same{hash, 1000, 1800000000000};
  EXPECT_TRUE(rename_matches(item, same));  // the date does not count
  // One byte more with the same hash and date is enough to refuse the match.
  EXPECT_FALSE(rename_matches(item, fingerprint::Fingerprint{hash, 1001, 1700000000000}));
  // Here size and date agree and the hash alone differs.
  EXPECT_FALSE(rename_matches(item, fingerprint::Fingerprint{std::string(64, 'b'), 1000, 1700000000000}));
  EXPECT_FALSE(rename_matches(item, std::nullopt));

  MediaItem without = item;
  without.fingerprint.reset();
  EXPECT_FALSE(rename_matches(without, same));
  MediaItem unreadable = item;
  // Words stand where the size and date numbers belong, so parsing fails and the answer is false
  // although the hash is the same.
  unreadable.fingerprint = "size-date-" + hash;
  EXPECT_FALSE(rename_matches(unreadable, same));
}

TEST(MediaScanner, RelinkedTakesTheFileFactsAndKeepsTheRest) {
  // The fields set here are of two sorts: facts of the old file, which must be replaced, and take,
  // look, delay and transcript settings, which must survive.
  MediaItem missing = MediaItem::with_id("med_old", "gone/a.mov", MediaKind::video, R::camera);
  missing.takeID = "take_1";
  missing.takeOffset = Time{14'700};
  missing.duration = Time::from_seconds(5);
  missing.frameRate = FrameRate{30, 1};
  missing.width = 1920;
  missing.height = 1080;
  missing.hasVideo = true;
  missing.fingerprint = "1-2-old";
  missing.look = {Effect{"fx_1", "grade", true, {}}};
  missing.livePhotoVideo = "gone/a-live.mov";
  missing.pictureDelay = Time{100};
  missing.pictureDelayCorrected = Time{200};
  missing.transcribe = false;
  missing.sourceEncoding = SourceEncoding::bt709;
  missing.transcriptFixes = {WordFix{"hello", Time{0}, Time{10}}};

  // Differs from the missing item in id, role, transcribe and sourceEncoding as well, so copying
  // any of these across by mistake would fail the comparison. Frame rate, width and height are
  // left unset on purpose of the reset checks below.
  MediaItem found = MediaItem::with_id("med_new", "found/b.m4a", MediaKind::audio, R::music);
  found.duration = Time::from_seconds(7);
  found.hasAudio = true;
  found.hasAlpha = true;
  found.variableFrameRate = true;
  found.undecodableCodec = "apch";
  found.fingerprint = "3-4-new";
  found.transcribe = true;
  found.sourceEncoding = SourceEncoding::srgb;

  // Built from the missing item, so each field not changed below is expected to stay as it was.
  MediaItem expected = missing;
  expected.path = "found/b.m4a";
  expected.kind = MediaKind::audio;
  expected.duration = found.duration;
  // A value the found file lacks must clear the old one; keeping 30 frames per second or 1920 by
  // 1080 on a sound file would be wrong.
  expected.frameRate.reset();
  expected.width.reset();
  expected.height.reset();
  expected.hasVideo = false;
  expected.hasAudio = true;
  expected.hasAlpha = true;
  expected.variableFrameRate = true;
  expected.undecodableCodec = "apch";
  expected.fingerprint = "3-4-new";
  // Compares whole items, so an unexpected change in a field that is not listed above also fails.
  EXPECT_EQ(relinked(missing, found), expected);
}

}  // namespace
}  // namespace corvelin::media_scanner
