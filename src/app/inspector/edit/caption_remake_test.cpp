#include "app/inspector/edit/caption_remake.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/json/writer.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "format/sv/sv_captions.h"

namespace corvelin::app::inspector::edit {
namespace {

using namespace test_timeline;

Clip with_preset(Clip c, std::optional<std::string> preset) {
  std::get<TextContent>(c.content.value).preset = std::move(preset);
  return c;
}

Clip tagged(Clip c) {
  c.tags = {"captions"};
  return c;
}

// Words of 0.2 s each, one after another from `from` seconds into the clip.
std::vector<TimedWord> run_of(std::vector<std::string> texts, double from) {
  std::vector<TimedWord> out;
  for (std::string& text : texts) {
    out.push_back(TimedWord{std::move(text), sec(from), sec(from + 0.2)});
    from += 0.2;
  }
  return out;
}

Project captions_of(std::vector<Track> tracks) {
  tracks.insert(tracks.begin(), video("v1", "Screen", RippleMode::cut, {media_clip("screen", 0, 60)}));
  Project p = test_timeline::timeline(std::move(tracks));
  p.settings.width = 1920;
  p.settings.height = 1080;
  return p;
}

Track captions_track(std::vector<Clip> clips) { return video("v2", "Captions", RippleMode::cut, std::move(clips)); }

// Each inserted caption as "track: text start-end" (seconds), its lines joined by "/".
std::string inserted(const std::vector<EditCommand>& commands) {
  std::string out;
  for (const EditCommand& command : commands) {
    const auto* insert = std::get_if<InsertClipArgs>(&command.value);
    if (!insert) {
      out += "[not an insert] ";
      continue;
    }
    std::string text = insert->clip.content.as_text() ? insert->clip.content.as_text()->text : "?";
    std::replace(text.begin(), text.end(), '\n', '/');
    out +=
        fmt::format("{}: {} {}-{}{}; ", insert->trackID, text, seconds_of(insert->clip.start),
                    seconds_of(end_of(insert->clip)), insert->mode == InsertMode::overwrite ? "" : " (not overwrite)");
  }
  return out;
}

TEST(CaptionRemake, RegroupedFromTheWordsTheCaptionsCarry) {
  const std::vector<std::string> eight = {"one", "two", "three", "four", "five", "six", "seven", "eight"};
  Clip trimmed = caption_clip("trimmed", 10, 2, "x", {});
  trimmed.sourceStart = sec(1);
  std::get<TextContent>(trimmed.content.value).words =
      timed({{"before", 0.5, 0.7}, {"first", 1, 1.2}, {"long", 2.9, 3.5}, {"after", 3, 3.2}});
  Project no_rate = captions_of({captions_track({caption_clip("c1", 0, 2, "x", run_of({"a", "b"}, 0))})});
  no_rate.settings.frameRate = FrameRate{0, 0};

  struct Case {
    const char* name;
    Project project;
    std::uint64_t words;
    std::string captions;
  };
  const std::vector<Case> cases = {
      {"no captions", captions_of({}), 3, ""},
      {"a caption that lost its words",
       captions_of({captions_track({caption_clip("c1", 0, 2, "x", run_of({"a", "b"}, 0)), text_clip("c2", 3, 1)})}), 3,
       ""},
      {"a caption with an empty word list",
       captions_of(
           {captions_track({caption_clip("c1", 0, 2, "x", run_of({"a", "b"}, 0)), caption_clip("c2", 3, 1, "x", {})})}),
       3, ""},
      {"no frame rate", no_rate, 3, ""},
      {"one-line: at most the words asked for",
       captions_of({captions_track({with_preset(caption_clip("c1", 0, 1.6, "x", run_of(eight, 0)), "caption")})}), 4,
       "trk_v2: one two three four 0-0.8; trk_v2: five six seven eight 0.8-1.8; "},
      {"a preset that sets a line height takes twice the words, in two lines",
       captions_of({captions_track({with_preset(caption_clip("c1", 0, 1.6, "x", run_of(eight, 0)), "sv-mono")})}), 4,
       "trk_v2: one two three four/five six seven eight 0-1.9; "},
      {"words outside the clip are dropped, one past its end is cut at it",
       captions_of({captions_track({with_preset(trimmed, "caption")})}), 4,
       "trk_v2: first 10-10.4; trk_v2: long 11.9-12.2; "},
      {"equal starts keep their track order; the first caption's track takes them",
       captions_of({video("v3", "Other", RippleMode::cut, {tagged(caption_clip("t1", 5, 1, "x", run_of({"x"}, 0)))}),
                    captions_track({caption_clip("c1", 5, 1, "x", run_of({"y"}, 0))})}),
       4, "trk_v3: x y 5-5.4; "},
  };
  for (const Case& c : cases) {
    Project p = c.project;
    for (Track& track : p.videoTracks) track.id = "trk_" + track.id;
    EXPECT_EQ(inserted(regrouped(p, c.words)), c.captions) << c.name;
  }
}

TEST(CaptionRemake, RequestInTheProjectsCaptionStyle) {
  struct Case {
    std::optional<std::string> preset;  // in the metadata
    std::uint64_t words;
    std::string request;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 4, "caption 4"},
      {"sv-mono", 4, "sv-mono 8"},
      {"no such preset", 4, "no such preset 4"},
      {"caption", 0, "caption 0"},
      {"sv-mono", std::uint64_t(-1), "sv-mono 2000000000"},
  };
  for (const Case& c : cases) {
    Project p = captions_of({});
    if (c.preset) p.metadata["captions.preset"] = *c.preset;
    const CaptionsRequest r = remake_request(p, c.words);
    EXPECT_EQ(fmt::format("{} {}", r.preset.value_or("-"), r.words.value_or(-1)), c.request);
    EXPECT_FALSE(r.apply);
    EXPECT_FALSE(r.from || r.to || r.y || r.track || r.label || r.author || r.expectedRevision);
  }
}

// A new caption clip as the captions operation or the regrouping makes it.
EditCommand new_caption(std::string id, std::optional<std::string> preset, bool placed = false) {
  Clip clip = with_preset(caption_clip(std::move(id), 0, 1, "Hi", run_of({"Hi"}, 0)), std::move(preset));
  if (placed) {
    clip.video = VideoProperties{};
    clip.video->opacity = 0.5;
  }
  return EditCommand{InsertClipArgs{.trackID = "v2", .clip = std::move(clip), .mode = InsertMode::overwrite}};
}

Project with_settings(double scale, double position) {
  format::EditCaptions settings;
  settings.font_scale = scale;
  settings.vertical_position = position;
  settings.style = format::EditCaptionsStyle::mono;
  Project p = captions_of({captions_track(
      {caption_clip("old1", 0, 1, "x", run_of({"a"}, 0)), caption_clip("old2", 1, 1, "x", run_of({"b"}, 0))})});
  for (auto& [key, value] : format::sv_captions::metadata(settings, 2)) p.metadata[key] = *value.as_string();
  return p;
}

TEST(CaptionRemake, TheBatchTakesTheProjectsCaptionSizeAndPlace) {
  const std::vector<EditCommand> made = {new_caption("label", "label", true), new_caption("none", std::nullopt),
                                         new_caption("mono", "sv-mono"), EditCommand{BladeArgs{.at = sec(1)}}};
  struct Case {
    const char* name;
    double scale, position;
    std::vector<std::string> styles;  // of the three inserted clips
  };
  const std::vector<Case> cases = {
      {"scale 1 and the default place: nothing set", 1, 0.88, {"{}", "{}", "{}"}},
      {"scale 1.5", 1.5, 0.88, {R"({"size":96})", R"({"size":108})", R"({"size":68.04,"strokeWidth":0.68})"}},
      {"scale 1.2345, placed higher",
       1.2345,
       0.5,
       {R"({"size":79.008})", R"({"size":88.884})", R"({"size":55.997,"strokeWidth":0.56})"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EditBatch batch = remake_batch(with_settings(c.scale, c.position), made, 5);
    EXPECT_EQ(batch.label, "Captions Change");
    EXPECT_EQ(batch.author, "user");
    ASSERT_EQ(batch.commands.size(), 6u);
    const EditCommand removal{RemoveClipsArgs{.clipIDs = {"old1", "old2"}, .ripple = false, .includeLinked = false}};
    EXPECT_EQ(batch.commands[0], removal);
    for (std::size_t i = 0; i < 3; ++i) {
      const Clip& clip = std::get<InsertClipArgs>(batch.commands[1 + i].value).clip;
      EXPECT_EQ(to_compact(JsonCodec<TextStyle>::write(clip.content.as_text()->style)), c.styles[i]) << i;
      std::optional<VideoProperties> video = std::get<InsertClipArgs>(made[i].value).clip.video;  // as made
      if (c.position != 0.88) {
        video = VideoProperties{};
        video->transform.position = Point{0.5, c.position};
      }
      EXPECT_EQ(clip.video, video) << i;
    }
    EXPECT_EQ(batch.commands[4], made[3]);

    format::EditCaptions recorded;
    recorded.enabled = true;
    recorded.font_scale = c.scale;
    recorded.vertical_position = c.position;
    recorded.max_words_per_line = 5;
    recorded.style = format::EditCaptionsStyle::mono;
    JSONObject metadata;
    for (auto& [key, value] : format::sv_captions::metadata(recorded, 3)) metadata.set(key, value);
    JSONObject patch;
    patch.set("metadata", JSONValue(std::move(metadata)));
    EXPECT_EQ(batch.commands[5], EditCommand{UpdateProjectArgs{JSONValue(std::move(patch))}});
  }
}

TEST(CaptionRemake, NoNewCaptionsOnlyRemovesAndRecords) {
  const EditBatch none = remake_batch(captions_of({}), {}, 4);
  ASSERT_EQ(none.commands.size(), 1u);
  const auto* update = std::get_if<UpdateProjectArgs>(&none.commands[0].value);
  ASSERT_TRUE(update);
  EXPECT_EQ(to_compact(update->patch.to_json()),
            R"({"metadata":{"captions.preset":"sv-backdrop","sv.captions":)"
            R"("{\"enabled\":false,\"fontScale\":1,\"maxWordsPerLine\":4,\"style\":\"backdrop\",)"
            R"(\"verticalPosition\":0.88}","sv.captions.made":"0"}})");
  const EditBatch removed = remake_batch(with_settings(1, 0.88), {}, 4);
  ASSERT_EQ(removed.commands.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<RemoveClipsArgs>(removed.commands[0].value));
}

}  // namespace
}  // namespace corvelin::app::inspector::edit
