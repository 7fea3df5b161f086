/*
 * Runs the preparation step against a fake converter that records which files were probed and
 * which items were waited for. One sample project holds a media item for each reason to be handled
 * or skipped, so the two recorded lists show the selection. A separate table checks the codec
 * names that warnings use.
 */
#include "media/composition/converted_media.h"

#include <gtest/gtest.h>

#include "media/plan/render_plan.h"

namespace corvelin::render {
namespace {

// A file counts as decodable unless `codecs` lists its name. With `failure` set, each wait fails
// with that text, but is still recorded.
struct FakeConverter final : ConvertedMediaSource {
  std::map<std::string, std::string> codecs;  // by file name
  std::optional<std::string> failure;
  std::vector<std::string> opened, waited;

  std::optional<std::string> undecodable_codec(const std::filesystem::path& file) override {
    opened.push_back(file.filename().string());
    const auto found = codecs.find(file.filename().string());
    if (found == codecs.end()) return std::nullopt;
    return found->second;
  }
  Result<void, std::string> wait_for_converted(const MediaItem& media) override {
    waited.push_back(media.id);
    if (failure) return unexpected(*failure);
    return {};
  }
};

// The file is named after the id, so a probed file name points back to its item.
MediaItem item(std::string id, MediaKind kind, bool has_video = true) {
  MediaItem m = MediaItem::with_id(id, id + ".mov", kind, MediaRole::screen);
  m.hasVideo = has_video;
  return m;
}

Clip uses(std::string media, bool enabled = true) {
  Clip c = Clip::create(ClipContent::media(std::move(media)), Time{}, Time{705'600'000});
  c.enabled = enabled;
  return c;
}

// plain, prores and marked are the candidates. The others drop out because the clip is disabled,
// the track is hidden, the item isn't a video, or its clip is on an audio track. Tests refer to
// items by position, so the order matters.
Project project() {
  Project p = Project::create("convert");
  MediaItem marked = item("marked", MediaKind::video);
  marked.undecodableCodec = "AVdn";
  p.media = {item("plain", MediaKind::video), item("prores", MediaKind::video), marked,
             item("off", MediaKind::video),   item("hidden", MediaKind::video), item("sound", MediaKind::audio, false),
             item("still", MediaKind::image), item("unused", MediaKind::video)};
  Track shown, hidden, audio;
  shown.clips = {uses("plain"), uses("prores"), uses("marked"), uses("off", false), uses("sound"), uses("still")};
  hidden.hidden = true;
  hidden.clips = {uses("hidden")};
  audio.kind = TrackKind::audio;
  audio.clips = {uses("unused")};
  p.videoTracks = {shown, hidden};
  p.audioTracks = {audio};
  return p;
}

TEST(ConvertedMedia, MarksUndecodableMediaInUseAndWaitsForCopies) {
  const auto folder = project_folder::ProjectFolder::create("/projects/demo");
  FakeConverter converter;
  converter.codecs = {{"prores.mov", "apco"}, {"unused.mov", "apco"}, {"hidden.mov", "apco"}};
  Project p = project();
  EXPECT_TRUE(converted_media::prepare(p, folder, &converter).empty());
  // marked brings its codec along, so its file isn't opened, though it is waited for.
  EXPECT_EQ(converter.opened, (std::vector<std::string>{"plain.mov", "prores.mov"}));
  EXPECT_EQ(converter.waited, (std::vector<std::string>{"prores", "marked"}));
  EXPECT_EQ(p.media[1].undecodableCodec, "apco");
  EXPECT_FALSE(p.media[0].undecodableCodec);
  // The fake would report a codec for unused.mov, so the missing mark shows that the item was
  // never probed.
  EXPECT_FALSE(p.media[7].undecodableCodec);

  converter.failure = "the converter stopped";
  // Starts from a fresh project, because the first run left its mark on prores.
  p = project();
  EXPECT_EQ(converted_media::prepare(p, folder, &converter),
            (std::vector<std::string>{"Couldn't convert prores.mov: the converter stopped",
                                      "Couldn't convert marked.mov: the converter stopped"}));
  EXPECT_EQ(p.media[1].undecodableCodec, "apco");
}

TEST(ConvertedMedia, WithoutAConverterNothingChanges) {
  Project p = project();
  EXPECT_TRUE(converted_media::prepare(p, project_folder::ProjectFolder::create("/projects/demo"), nullptr).empty());
  EXPECT_EQ(p.media, project().media);
}

TEST(CodecName, KnownCodesAndTheRest) {
  struct Case {
    std::string_view code;
    std::string name;
  };
  // The code is matched before it is trimmed: "rle " is known with its space, while "hvc1 " with
  // an extra space isn't HEVC. Codes without a match are trimmed and followed by "video", so an
  // empty one leaves just " video".
  for (const Case& c : {Case{"hvc1", "HEVC"}, Case{"rle ", "QuickTime Animation"}, Case{"Hap7", "HAP"},
                        Case{"SVQ3", "Sorenson Video"}, Case{"AVdh", "DNxHR"}, Case{"apcn", "apcn video"},
                        Case{" ab\t", "ab video"}, Case{"hvc1 ", "hvc1 video"}, Case{"", " video"}}) {
    EXPECT_EQ(codec_name(c.code), c.name) << c.code;
  }
}

}  // namespace
}  // namespace corvelin::render
