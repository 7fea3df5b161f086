/*
 * Tests the import step from file facts to edit commands: the role guessed for a file, the name it
 * gets on disk, and the time at which it lands on the timeline. Two helpers build media items in
 * memory, so the role and placement tests need no real media. Only the test of taken names touches
 * the disk, in a temporary folder that it removes again.
 */
#include "api/media_intake/import_media.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/commands/command_args.h"
#include "core/model/project.h"

namespace corvelin::media_intake {
namespace {

namespace fs = std::filesystem;
using project_folder::ProjectFolder;

// Without seconds the item's duration stays unset, which is how the table below tells an unknown
// length from a short one.
MediaItem probed(MediaKind kind, std::optional<double> seconds) {
  MediaItem item = MediaItem::with_id("med_x", "x", kind, MediaRole::other);
  if (seconds) item.duration = Time::from_seconds(*seconds);
  return item;
}

TEST(ImportRoles, GuessedFromPathThenKindAndLength) {
  struct Case {
    std::string path;
    MediaKind kind;
    std::optional<double> seconds;
    MediaRole role;
  };
  // For audio outside a telling folder the length decides, and the limit falls on the music side:
  // 9.5 s gives sfx and 10 s gives music. A folder name such as music, graphics, stickers or broll
  // outweighs kind and length, so the 3 s file in /in/music is still music.
  const std::vector<Case> cases = {
      {"/in/hit.wav", MediaKind::audio, 9.5, MediaRole::sfx},
      {"/in/bed.wav", MediaKind::audio, 10, MediaRole::music},
      {"/in/bed.wav", MediaKind::audio, std::nullopt, MediaRole::music},  // the scanner's guess without a length
      {"/in/music/short.wav", MediaKind::audio, 3, MediaRole::music},     // the folder says music
      {"/in/clip.mov", MediaKind::video, 4, MediaRole::broll},
      {"/in/graphics/lower third.mov", MediaKind::video, 4, MediaRole::graphic},
      {"/in/photo.jpg", MediaKind::image, std::nullopt, MediaRole::image},
      {"/in/stickers/star.png", MediaKind::image, std::nullopt, MediaRole::sticker},
      {"/in/broll/street.jpg", MediaKind::image, std::nullopt, MediaRole::broll},
  };
  for (const Case& c : cases) EXPECT_EQ(guessed_role(c.path, probed(c.kind, c.seconds)), c.role) << c.path;
}

TEST(ImportNames, ListedAndLast) {
  EXPECT_EQ(listed({"mp4", "mov", "m4v"}), ".m4v, .mov, .mp4");
  EXPECT_EQ(listed({}), "");
  EXPECT_EQ(last("/a/b/Clip.MOV"), "Clip.MOV");
  EXPECT_EQ(last("/"), "");
  // The byte 0xff can't occur in UTF-8, so this name has no valid text and the result is empty.
  EXPECT_EQ(last(fs::path("/a/\xff.mov")), "");
}

TEST(ImportNames, UnusedUrlCountsPastTakenNames) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("corvelin-unused-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  EXPECT_EQ(unused_url(dir / "sub" / "a.mov"), dir / "sub" / "a.mov");
  EXPECT_TRUE(fs::is_directory(dir / "sub"));  // the folder is made on the way
  for (const char* name : {"a.mov", "a 2.mov", "plain", "plain 2"}) std::ofstream(dir / "sub" / name) << "x";
  fs::create_symlink(dir / "nowhere", dir / "sub" / "a 3.mov");  // a dangling link still takes its name
  // "a.mov", "a 2.mov" and the link "a 3.mov" are taken, so the count goes on to 4. The number
  // goes before the extension, or at the end of a name that has none.
  EXPECT_EQ(unused_url(dir / "sub" / "a.mov"), dir / "sub" / "a 4.mov");
  EXPECT_EQ(unused_url(dir / "sub" / "plain"), dir / "sub" / "plain 3");
  fs::remove_all(dir);
}

StagedMedia staged(std::string id, MediaKind kind, MediaRole role, std::optional<double> seconds) {
  MediaItem item = MediaItem::with_id(id, "assets/" + id, kind, role);
  if (seconds) item.duration = Time::from_seconds(*seconds);
  return StagedMedia{item, "/in/" + id, "/proj/assets/" + id, std::nullopt};
}

TEST(ImportPlacing, EachGroupRunsEndToEndFromTheStart) {
  const ProjectFolder folder = ProjectFolder::create("/proj");
  Project project = Project::standard("P");
  // Videos and pictures alternate, so start times that ignore the other kind show that each group
  // keeps its own running time.
  const std::vector<Staged> files = {
      staged("med_v4", MediaKind::video, MediaRole::broll, 4),
      staged("med_p1", MediaKind::image, MediaRole::broll, {}),
      staged("med_v6", MediaKind::video, MediaRole::broll, 6),
      staged("med_p2", MediaKind::image, MediaRole::broll, {}),
      staged("med_nd", MediaKind::video, MediaRole::broll, {}),
      staged("med_p3", MediaKind::image, MediaRole::broll, {}),
  };
  ImportMediaRequest request;
  request.files.resize(files.size());
  request.at = Time::from_seconds(10);
  // The namespace is needed because the new variable plan already hides the function of that name
  // here.
  const ImportPlan plan = media_intake::plan(files, request, project, folder);
  std::vector<std::pair<std::string, double>> placed;
  for (const EditCommand& command : plan.commands)
    if (const auto* p = std::get_if<PlaceMediaArgs>(&command.value)) {
      placed.emplace_back(p->mediaIDs.front(), p->at.seconds());
      EXPECT_FALSE(p->videoTrackID);
      EXPECT_FALSE(p->audioTrackID);
    }
  // Videos 10, 14, 20 (no length: 5 s); pictures 10, 15, 20.
  EXPECT_EQ(placed,
            (std::vector<std::pair<std::string, double>>{
                {"med_v4", 10}, {"med_p1", 10}, {"med_v6", 14}, {"med_p2", 15}, {"med_nd", 20}, {"med_p3", 20}}));
  EXPECT_EQ(plan.placed.size(), 6u);

  // One track given: one group, and the track forced only when it is a video or audio track.
  request.trackID = project.videoTracks[2].id;
  const ImportPlan on_track = media_intake::plan(files, request, project, folder);
  // Index 9 holds the fifth placement, that of med_nd. In one group the four files before it add
  // up: 4 s of video, 5 s for a picture, 6 s of video and 5 s for a picture, so it starts at 10 +
  // 20 = 30 s.
  const auto* fifth = std::get_if<PlaceMediaArgs>(&on_track.commands[9].value);
  ASSERT_NE(fifth, nullptr);
  EXPECT_EQ(fifth->at.seconds(), 10 + 4 + 5 + 6 + 5);
  EXPECT_EQ(fifth->videoTrackID, project.videoTracks[2].id);
  EXPECT_FALSE(fifth->audioTrackID);
}

}  // namespace
}  // namespace corvelin::media_intake
