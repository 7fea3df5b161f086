/*
 * Checks that loading a package from disk gives the merged manifest, side documents and source
 * hash that its files call for. Each loading case builds a folder through SVTestPackage, whose
 * chained calls write the project document, sittings and loose files, then loads it and compares
 * the result's fields. Files can be rewritten between two loads of one package, so several cases
 * load again and compare with an earlier result. In a sitting's manifest the number pairs are a
 * segment's own index and its take, and a trailing false leaves the recording unfinished.
 */
#include "format/sv/sv_package.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/read_whole_file.h"
#include "core/hash/sha256.h"
#include "format/testing/sv_test_package.h"

namespace corvelin::format {
namespace {

namespace fs = std::filesystem;

// For cases where loading must succeed: an error is reported with its own description. Cases that
// expect an error call SVPackage::load directly.
SVPackage load(const SVTestPackage& p) {
  auto package = SVPackage::load(p.path());
  if (!package) ADD_FAILURE() << package.error().error_description();
  return std::move(package).value();
}

// Keeps the manifest's order without sorting, so a comparison checks the order of sittings and
// segments as well as the numbers.
std::vector<std::int64_t> merged_indexes(const SVPackage& package) {
  std::vector<std::int64_t> out;
  for (const RecordingSegment& s : package.manifest.segments) out.push_back(s.index);
  return out;
}

// The merge matches a marker by its segment index alone; the name tells markers apart afterwards.
RecordingMarker marker(std::int64_t segment_index, std::string name) {
  RecordingMarker m;
  m.segment_index = segment_index;
  m.name = std::move(name);
  return m;
}

TEST(SVPackage, OnlyPackagesWithAFinishedRecordingLoad) {
  // The extension is matched without regard to case.
  SVTestPackage upper("Demo.SCRIVALA");
  upper.sitting(".", sitting_manifest({{1, 1}}));
  EXPECT_TRUE(SVPackage::load(upper.path()));

  SVTestPackage backup("Demo.scrivala.bak");
  backup.sitting(".", sitting_manifest({{1, 1}}));
  // The added "." and the trailing slash must be gone from the message, because the error carries
  // the path in standard form.
  EXPECT_EQ(SVPackage::load(backup.path() / "." / "").error().error_description(),
            backup.path().string() + " isn't a Scrivala project (a .scrivala package).");

  // Every listed recording fails, so the package's own finished manifest is never tried.
  SVTestPackage listed;
  // None of the four entries yields a manifest. The list itself is not empty, though, so
  // read_sittings returns from its metadata branch and does not reach the fallback to ".".
  listed.project("Talk", {"recordings/missing", "/etc", "../outside", ""}).sitting(".", sitting_manifest({{1, 1}}));
  EXPECT_EQ(SVPackage::load(listed.path()).error(),
            SVPackageReadError{SVPackageReadError::NoFinishedRecording{listed.path().string()}});
  EXPECT_EQ(SVPackage::load(listed.path()).error().error_description(),
            listed.path().string() +
                " has no finished recording to import. Open it in Nimbrello first; an interrupted recording is "
                "recovered there.");

  SVTestPackage unfinished;
  // The manifest reads well and has a segment, but without an end date load leaves it out of the
  // finished list.
  unfinished.sitting(".", sitting_manifest({{1, 1}}, false));
  EXPECT_TRUE(std::holds_alternative<SVPackageReadError::NoFinishedRecording>(
      SVPackage::load(unfinished.path()).error().value));
}

TEST(SVPackage, APackageWithoutProjectDocumentIsItsOwnSitting) {
  SVTestPackage p;
  RecordingManifest m = sitting_manifest({{1, 1}});
  // A sitting at "." has an empty prefix, so even the relative path must come through unchanged.
  m.segments[0].files = {{"camera", "camera/seg-1.mov"}, {"screen", "/abs/screen.mov"}};
  // A project document that doesn't decode counts as absent, which makes the package folder the
  // one sitting.
  p.sitting(".", m).file("project.json", "{ not json");
  const SVPackage package = load(p);
  EXPECT_FALSE(package.metadata);
  EXPECT_EQ(package.recording_folders, (std::map<std::int64_t, std::string>{{0, "."}}));
  EXPECT_EQ(package.manifest.segments[0].files, m.segments[0].files);
  EXPECT_EQ(package.title(), "Demo");
  // With no metadata there is no project title to replace the session's own.
  EXPECT_EQ(package.manifest.session.title, "Take");
  // Sidecars stay unset, not an empty list, when no sitting has any.
  EXPECT_FALSE(package.manifest.sidecars);

  // Such a folder is no package to load, but its name is all title.
  SVPackage renamed = package;
  // A name that only starts with a dot has no extension to strip. Changing the copy's path is
  // enough, since title() works from the metadata and the path alone.
  renamed.package_url = "/x/.scrivala";
  EXPECT_EQ(renamed.title(), ".scrivala");
  SVTestPackage titled;
  // title() asks whether metadata exists, not whether its title has text, so the empty title wins
  // over "Demo".
  titled.project("", {"."}).sitting(".", sitting_manifest({{1, 1}}));
  EXPECT_EQ(load(titled).title(), "");
}

TEST(SVPackage, FinishedSittingsMergeIntoOneManifest) {
  SVTestPackage p;
  // The highest index is 3 and the highest take is 2; these become the offsets for the next
  // finished sitting.
  RecordingManifest a = sitting_manifest({{1, 1}, {2, 2}, {3, 2}});
  a.session.ended_at = Date{100};
  a.session.app_version = "first";
  // One path of each kind with_prefix tells apart: relative, empty, home and absolute. Only the
  // first gains the folder.
  a.segments[0].files = {{"camera", "camera.mov"}, {"empty", ""}, {"home", "~/x.mov"}, {"root", "/x.mov"}};
  // No segment here has index 9, so that marker has nothing to be mapped to.
  a.markers = {marker(2, "kept"), marker(9, "dropped")};
  a.sources.push_back(a.sources[0]);
  a.sources[1].id = "screen";
  a.sidecars = std::vector<RecordingSidecar>{{.kind = RecordingSidecarKind::cursor, .path = "cursor.jsonl"}};
  a.scene = EditScene{};

  RecordingManifest unfinished = sitting_manifest({{1, 1}}, false);

  RecordingManifest b = sitting_manifest({{1, 1}, {2, 2}});
  b.session.ended_at = Date{200};
  b.session.app_version = "second";
  b.markers = {marker(1, "second")};
  // The source id is the same as in the first sitting, and only the device name differs, which
  // shows whose copy survives the merge by id.
  b.sources[0].video_device_name = "Other";
  b.sidecars = std::vector<RecordingSidecar>{{.kind = RecordingSidecarKind::prompter, .path = "log/prompter.jsonl"}};

  // The first sitting has no prompter sidecar, so its log is the folder's own "prompter.jsonl",
  // where segment 7 is unknown. The third has a log in both places, and the 0.9 sample in the
  // folder's own must not turn up.
  p.project("Talk", {"recordings/A", "recordings/U", "recordings/B"})
      .sitting("recordings/A", a)
      .sitting("recordings/U", unfinished)
      .sitting("recordings/B", b)
      .script("recordings/B", "Second script")
      .file("recordings/A/prompter.jsonl", prompter_line(2, 0.5, 0.1) + prompter_line(7, 0.5, 0.1))
      .file("recordings/B/prompter.jsonl", prompter_line(2, 9, 0.9))
      .file("recordings/B/log/prompter.jsonl", prompter_line(1, 0.25, 0.2));
  const SVPackage package = load(p);

  // The second finished sitting's 1 and 2 become 3 + 1 = 4 and 3 + 2 = 5. As 4 is already above
  // the highest merged index 3, the offset needs no lift.
  EXPECT_EQ(merged_indexes(package), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
  std::vector<std::int64_t> takes;
  for (const RecordingSegment& s : package.manifest.segments) takes.push_back(s.take);
  // Takes shift by 2, the highest take before them: 1 and 2 become 3 and 4.
  EXPECT_EQ(takes, (std::vector<std::int64_t>{1, 2, 2, 3, 4}));
  // The unfinished sitting keeps recording number 1.
  EXPECT_EQ(package.recording_of_segment,
            (std::map<std::int64_t, std::int64_t>{{1, 0}, {2, 0}, {3, 0}, {4, 2}, {5, 2}}));
  EXPECT_EQ(package.segment_in_recording,
            (std::map<std::int64_t, std::int64_t>{{1, 1}, {2, 2}, {3, 3}, {4, 1}, {5, 2}}));
  EXPECT_EQ(package.recording_folders, (std::map<std::int64_t, std::string>{{0, "recordings/A"}, {2, "recordings/B"}}));

  EXPECT_EQ(package.manifest.segments[0].files,
            (std::map<std::string, std::string>{
                {"camera", "recordings/A/camera.mov"}, {"empty", ""}, {"home", "~/x.mov"}, {"root", "/x.mov"}}));
  EXPECT_EQ(package.manifest.segments[3].files.at("camera"), "recordings/B/camera-1.mov");

  ASSERT_EQ(package.manifest.markers.size(), 2u);
  EXPECT_EQ(package.manifest.markers[0].segment_index, 2);
  EXPECT_EQ(package.manifest.markers[1].segment_index, 4);
  EXPECT_EQ(package.manifest.markers[1].name, "second");

  ASSERT_TRUE(package.manifest.sidecars);
  EXPECT_EQ(*package.manifest.sidecars,
            (std::vector<RecordingSidecar>{
                {.kind = RecordingSidecarKind::cursor, .path = "recordings/A/cursor.jsonl"},
                {.kind = RecordingSidecarKind::prompter, .path = "recordings/B/log/prompter.jsonl"}}));

  // The second sitting's log is the one its sidecar names; samples of unknown segments are dropped.
  ASSERT_EQ(package.prompter_samples.size(), 2u);
  EXPECT_EQ(package.prompter_samples.at(2),
            (std::vector<SVPrompterSample>{{.segment_index = 2, .t = 0.5, .progress = 0.1, .is_playing = true}}));
  // The map key and the sample's own segment index are both rewritten, here from 1 to 4.
  EXPECT_EQ(package.prompter_samples.at(4),
            (std::vector<SVPrompterSample>{{.segment_index = 4, .t = 0.25, .progress = 0.2, .is_playing = true}}));

  ASSERT_EQ(package.scripts.size(), 1u);
  // The key is the recording number 2, counted with the unfinished sitting, not the position among
  // the finished ones.
  EXPECT_EQ(package.scripts.at(2).friendly_name, "Second script");

  // The merged session mixes three origins: the end date of the last finished sitting, the title
  // of the project document and the rest from the first finished sitting.
  const RecordingSession& session = package.manifest.session;
  EXPECT_EQ(session.ended_at, Date{200});
  EXPECT_EQ(session.title, "Talk");
  EXPECT_EQ(session.app_version, "first");
  EXPECT_EQ(package.title(), "Talk");
  EXPECT_EQ(package.manifest.version, 1);
  EXPECT_TRUE(package.manifest.scene);
  ASSERT_EQ(package.manifest.sources.size(), 2u);
  EXPECT_EQ(package.manifest.sources[0].video_device_name, "Cam");
  EXPECT_EQ(package.manifest.sources[1].id, "screen");
}

TEST(SVPackage, MergedIndexesNeverCollide) {
  struct Case {
    std::vector<std::vector<std::int64_t>> sittings;
    std::vector<std::int64_t> merged;
  };
  // In the second case the first sitting leaves offset 2 and highest index 2. The next starts at
  // 0, and 2 + 0 would collide, so the offset is lifted to 2 - 0 + 1 = 3, giving 3 and 4. In the
  // fourth the offset stays 0 after negative indexes; 0 - 3 is not above -2, so it becomes -2 + 3
  // + 1 = 2, and -3 lands on -1. In the last case the empty sitting sets no highest index, so the
  // next keeps its numbers.
  const Case cases[] = {
      {{{1, 2, 3}, {1, 2}}, {1, 2, 3, 4, 5}},
      {{{0, 1, 2}, {0, 1}}, {0, 1, 2, 3, 4}},
      {{{0}, {0}, {0}}, {0, 1, 2}},
      {{{-3, -2}, {-3}}, {-3, -2, -1}},
      {{{2, 5}, {1}}, {2, 5, 6}},
      {{{}, {0, 1}}, {0, 1}},
  };
  for (const Case& c : cases) {
    SVTestPackage p;
    std::vector<std::string> dirs;
    for (std::size_t i = 0; i < c.sittings.size(); ++i) {
      std::vector<std::pair<std::int64_t, std::int64_t>> segments;
      for (std::int64_t index : c.sittings[i]) segments.emplace_back(index, 1);
      dirs.push_back("r" + std::to_string(i));
      p.sitting(dirs.back(), sitting_manifest(segments));
    }
    // Sittings merge in the order listed here, which the expected indexes rely on.
    p.project("T", dirs);
    const SVPackage package = load(p);
    EXPECT_EQ(merged_indexes(package), c.merged) << c.merged.size();
    // The map is keyed by merged index, so two segments sharing one would leave it smaller than
    // the list.
    EXPECT_EQ(package.recording_of_segment.size(), c.merged.size());
  }
}

TEST(SVPackage, PrompterLogsKeepOnlyGoodSamples) {
  SVTestPackage p;
  RecordingManifest m = sitting_manifest({{1, 1}});
  m.sidecars = std::vector<RecordingSidecar>{{.kind = RecordingSidecarKind::prompter, .path = "/etc/hostname"}};
  // Between two good samples stand a time too large for a double, an object without "isPlaying",
  // an array and plain text. Each bad line is dropped alone, and the last sample counts although
  // no newline ends it.
  p.sitting(".", m).file("prompter.jsonl",
                         "\n" + prompter_line(1, 1, 0.5) +
                             R"({"seg":1,"t":1e999,"progress":0.5,"isPlaying":true})"
                             "\n"
                             R"({"seg":1,"t":2,"progress":0.5})"
                             "\n[1]\nnot json\n" +
                             R"({"seg":1,"t":3,"progress":0.75,"isPlaying":false,"chapter":2,"wpm":140})");
  const SVPackage package = load(p);
  // An absolute log path is not followed out of the package; the folder's own log is read.
  EXPECT_EQ(package.prompter_samples.at(1),
            (std::vector<SVPrompterSample>{
                {.segment_index = 1, .t = 1, .progress = 0.5, .is_playing = true},
                {.segment_index = 1, .t = 3, .chapter = 2, .progress = 0.75, .is_playing = false, .wpm = 140}}));
}

TEST(SVPackage, EditDocumentAndTranscript) {
  SVTestPackage seeded;
  RecordingManifest m = sitting_manifest({{1, 1}});
  m.scene = EditScene{};
  m.scene->camera.center_x = 0.25;
  seeded.sitting(".", m);
  const SVPackage plain = load(seeded);
  // Without an edit.json the edit document is seeded from the merged manifest's scene.
  EXPECT_EQ(plain.edit.camera.center_x, 0.25);
  EXPECT_FALSE(plain.transcript);

  seeded.file("edit.json", "[]").file("transcript.json", R"({"segments":"no"})");
  // An edit.json holding the wrong kind of JSON gives plain defaults; the scene's 0.25 must not
  // show through.
  EXPECT_EQ(load(seeded).edit, EditDocument::defaults());
  // This transcript parses as JSON but is refused as a transcript, which counts as absent and
  // doesn't fail the load.
  EXPECT_FALSE(load(seeded).transcript);

  seeded.file("edit.json", R"({"version":2,"aspect":"square1x1"})")
      .file("transcript.json", R"({"engine":"w","segments":[{"segmentIndex":1,"words":[]}]})");
  const SVPackage read = load(seeded);
  EXPECT_EQ(read.edit.aspect, EditAspect::square1x1);
  ASSERT_TRUE(read.transcript);
  EXPECT_EQ(read.transcript->engine, "w");
}

// The hash as specified, worked out by hand: each file's relative path and bytes, in path order.
std::string expected_hash(const fs::path& package, const std::vector<std::string>& relative_paths_in_order) {
  // Nothing is sorted here, so the caller must list the paths in byte order. Path and bytes follow
  // each other without a separator, as in the loader's digest.
  Sha256 hasher;
  for (const std::string& relative : relative_paths_in_order) {
    hasher.update(relative);
    hasher.update(read_whole_file(package / relative).value());
  }
  return lowercase_hex(hasher.finish());
}

TEST(SVPackage, SourceHashCoversEveryFileReadInPathOrder) {
  SVTestPackage p;
  RecordingManifest a = sitting_manifest({{1, 1}});
  a.sidecars = std::vector<RecordingSidecar>{{.kind = RecordingSidecarKind::prompter, .path = "p.jsonl"}};
  p.project("Talk", {"rec/a", "rec/u"})
      .sitting("rec/a", a)
      .sitting("rec/u", sitting_manifest({{1, 1}}, false))
      .script("rec/a", "S")
      .script("rec/u", "never read")
      .file("rec/a/p.jsonl", prompter_line(1, 0, 0))
      .file("rec/a/camera-1.mov", "movie")
      .file("edit.json", "{}")
      .file("transcript.json", "{}");
  const SVPackage package = load(p);
  // The unfinished sitting's manifest belongs to the hash because it has to be read to learn that
  // it is unfinished. Its script and the movie are not opened.
  EXPECT_EQ(package.source_hash,
            expected_hash(p.path(), {"edit.json", "project.json", "rec/a/manifest.json", "rec/a/p.jsonl",
                                     "rec/a/script.json", "rec/u/manifest.json", "transcript.json"}));
  EXPECT_EQ(load(p).source_hash, package.source_hash);

  // One changed byte in any file read changes the hash; a file never read does not.
  for (const std::string relative : {"edit.json", "project.json", "rec/a/manifest.json", "rec/a/p.jsonl",
                                     "rec/a/script.json", "rec/u/manifest.json", "transcript.json"}) {
    const std::string bytes = read_whole_file(p.path() / relative).value();
    // A trailing space leaves JSON valid, so the same files are read again and only the bytes
    // differ.
    p.file(relative, bytes + " ");
    EXPECT_NE(load(p).source_hash, package.source_hash) << relative;
    // Restored before the next pass, so that each comparison differs from the first load in one
    // file only.
    p.file(relative, bytes);
  }
  p.file("rec/a/camera-2.mov", "another movie").file("rec/u/script.json", "changed");
  EXPECT_EQ(load(p).source_hash, package.source_hash);

  // Moving a recording folder together with its entry changes only paths.
  fs::rename(p.path() / "rec/a", p.path() / "rec/b");
  // The list has to follow the renamed folder, or the finished sitting would no longer be found.
  p.project("Talk", {"rec/b", "rec/u"});
  const SVPackage moved = load(p);
  EXPECT_EQ(moved.manifest.segments[0].files.at("camera"), "rec/b/camera-1.mov");
  EXPECT_NE(moved.source_hash, package.source_hash);
}

TEST(SVPackage, CapsBoundWhatIsDecodedButEveryDocumentIsHashedWhole) {
  SVTestPackage p;
  p.project("Talk", {"rec/a"}).sitting("rec/a", sitting_manifest({{1, 1}}));
  const SVPackage small = load(p);
  // Shows that the project document is readable before it grows, so its later absence comes from
  // the size alone.
  ASSERT_TRUE(small.metadata);

  // Sparse files: large on paper, cheap on disk.
  const auto grow = [&](const std::string& relative, std::uintmax_t size) {
    // Opening for append creates a missing file, which resize_file needs, and keeps the content of
    // an existing one.
    std::ofstream(p.path() / relative, std::ios::binary | std::ios::app);
    fs::resize_file(p.path() / relative, size);
  };
  // One byte over the cap is the smallest size that is refused.
  grow("project.json", PrompterProjectCodec::metadata_size_cap + 1);
  grow("edit.json", EditDocumentStore::file_size_cap + 1);
  grow("transcript.json", EditDocumentStore::file_size_cap + 1);
  // Once the project document is refused, its list is gone too and load falls back to the package
  // folder, which therefore needs a finished manifest of its own.
  p.sitting(".", sitting_manifest({{1, 1}}));
  const SVPackage big = load(p);
  EXPECT_FALSE(big.metadata);
  EXPECT_EQ(big.title(), "Demo");
  EXPECT_EQ(big.recording_folders, (std::map<std::int64_t, std::string>{{0, "."}}));
  EXPECT_EQ(big.edit, EditDocument::defaults());
  EXPECT_FALSE(big.transcript);
  // The three oversized documents are hashed in full although none was decoded. The manifest in
  // "rec/a" is absent because nothing lists that folder any more.
  EXPECT_EQ(big.source_hash,
            expected_hash(p.path(), {"edit.json", "manifest.json", "project.json", "transcript.json"}));

  // A manifest over its cap is neither a sitting nor hashed.
  grow("manifest.json", SVPackage::manifest_size_cap + 1);
  EXPECT_TRUE(std::holds_alternative<SVPackageReadError::NoFinishedRecording>(SVPackage::load(p.path()).error().value));
}

TEST(SVPackage, RelativePaths) {
  const PrompterProjectLayout layout{"/x/Demo.scrivala/"};
  struct Case {
    std::string_view path, relative;
  };
  // The package folder itself is not below the root, so its whole text stays. "Demo.scrivala2"
  // begins with the same letters, and only the slash added to the root keeps it from being cut.
  const Case cases[] = {
      {"/x/Demo.scrivala/edit.json", "edit.json"},
      {"/x/./Demo.scrivala/rec/../rec/a/manifest.json", "rec/a/manifest.json"},
      {"/x/Demo.scrivala", "/x/Demo.scrivala"},
      {"/x/Demo.scrivala2/a", "/x/Demo.scrivala2/a"},
      {"/y/edit.json", "/y/edit.json"},
  };
  for (const Case& c : cases) EXPECT_EQ(relative_path(layout, c.path), c.relative) << c.path;
}

}  // namespace
}  // namespace corvelin::format
