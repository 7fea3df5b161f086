/*
 * Tests the warning filter, the wording of missing-font warnings and the protection of output
 * paths. The first and last share one small timeline, and the last also builds a real folder,
 * because symbolic links can only be followed on disk.
 */
#include "media/composition/render_rules.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/files/project_folder.h"
#include "core/model/testing/test_timeline.h"
#include "media/text/project_fonts.h"
#include "media/text/testing/test_font_config.h"

namespace corvelin::render {
namespace {

namespace fs = std::filesystem;
using test_timeline::media_clip;
using test_timeline::sec;
using test_timeline::span;

// clip_out plays b.mov from 0 to 5 s and clip_in plays a.mov from 5 to 10 s, so the two touch at 5
// s without overlapping.
Project timeline() {
  Project p = Project::create("P");
  p.media.push_back(MediaItem::with_id("med_a", "clips/a.mov", MediaKind::video, MediaRole::screen));
  p.media.push_back(MediaItem::with_id("med_b", "clips/b.mov", MediaKind::video, MediaRole::screen));
  p.videoTracks.push_back(test_timeline::video(
      "trk_v", "V", RippleMode::off, {media_clip("clip_in", 5, 5, "med_a"), media_clip("clip_out", 0, 5, "med_b")}));
  return p;
}

TEST(RenderWarnings, KeepsWhatConcernsTheRange) {
  const Project p = timeline();
  const std::vector<std::string> warnings{"whole project",          "clip_out is odd",
                                          "whole project",          "clip_out reads clips/a.mov",
                                          "clips/b.mov is missing", "clip_in is odd"};
  EXPECT_EQ(render_warnings::relevant(warnings, p, std::nullopt),
            (std::vector<std::string>{"whole project", "clip_out is odd", "clip_out reads clips/a.mov",
                                      "clips/b.mov is missing", "clip_in is odd"}));
  // clip_out ends exactly where the range starts, so it is outside; the media test saves the fourth.
  EXPECT_EQ(render_warnings::relevant(warnings, p, span(5, 1)),
            (std::vector<std::string>{"whole project", "clip_out reads clips/a.mov", "clip_in is odd"}));
  // From 4 to 4.5 s only clip_out plays. Its warning about a.mov stays because it names the clip,
  // though that media is outside, and the one about b.mov stays through the media alone.
  EXPECT_EQ(render_warnings::relevant(warnings, p, span(4, 0.5)),
            (std::vector<std::string>{"whole project", "clip_out is odd", "clip_out reads clips/a.mov",
                                      "clips/b.mov is missing"}));
}

TEST(MissingFont, WordsTheCount) {
  // The expected sentences name the fallback font, so it has to be fixed before they are compared.
  text::test_fonts::use_test_font_config();
  EXPECT_EQ(text::project_fonts::fallback_family(), "DejaVu Sans") << "the system face's family";
  MissingFont font{"Inter", {}, "fontsource:inter", "Bold"};
  EXPECT_EQ(missing_font::warning_count(font, 2),
            "Inter, the Bold preset's font, isn't installed, so 2 text clips are drawn in DejaVu Sans instead. "
            "Install it with: nimbrello assets use fontsource:inter");
  font.preset.reset();
  EXPECT_EQ(missing_font::warning_count(font, 1),
            "Inter isn't installed, so 1 text clip is drawn in DejaVu Sans instead. "
            "Install it with: nimbrello assets use fontsource:inter");
  // Zero takes the plural, like 2 and unlike 1.
  EXPECT_NE(missing_font::warning_count(font, 0).find("so 0 text clips are"), std::string::npos);
}

TEST(RenderOutputs, RefusesProjectFilesAndMediaThroughLinks) {
  // The process id keeps runs side by side apart, and a leftover folder of the same name is
  // cleared before use.
  const fs::path dir = fs::canonical(fs::temp_directory_path()) / ("corvelin-outputs-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "clips");
  std::ofstream(dir / "clips" / "a.mov") << "x";
  fs::create_symlink(dir / "clips" / "a.mov", dir / "link.mov");
  const Project p = timeline();
  const auto folder = project_folder::ProjectFolder::create(dir);

  // No such file exists: the extension decides by itself, in any case.
  EXPECT_EQ(render_outputs::protected_reason(dir / "notes.JSON", p, folder), "notes.JSON is a project file");
  EXPECT_EQ(render_outputs::protected_reason(dir / "p.vantle", p, folder), "p.vantle is a project file");
  EXPECT_EQ(render_outputs::protected_reason(dir / "link.mov", p, folder), "link.mov is media in this project");
  // The folder x is never created, so the step up must be worked out without it.
  EXPECT_EQ(render_outputs::protected_reason(dir / "x" / ".." / "clips" / "a.mov", p, folder),
            "a.mov is media in this project");
  // An output in folders that don't exist yet must get an answer, not an error.
  EXPECT_EQ(render_outputs::protected_reason(dir / "exports" / "new" / "out.mp4", p, folder), std::nullopt);
  // Lying beside the project's media doesn't protect a file.
  EXPECT_EQ(render_outputs::protected_reason(dir / "clips" / "c.mov", p, folder), std::nullopt);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace corvelin::render
