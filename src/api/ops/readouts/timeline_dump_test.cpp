/*
 * Checks the plain-text timeline by rendering small projects built in memory and comparing the
 * whole text, single lines or pieces of it. The helpers cut a read-out into lines, look for one
 * exact line, and turn plain seconds into a range. No state is shared: each test builds its own
 * project and options, so the tests can run in any order. Most expectations spell out padding and
 * wording in full, so even a changed space in the read-out makes them fail.
 */
#include "api/ops/readouts/timeline_dump.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/utf8.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;
using timeline_dump::DumpOptions;
using timeline_dump::render;

// Keeps only text that a line feed ends; a last piece without one is dropped. Line counts taken
// from it therefore also depend on the read-out ending its last line.
std::vector<std::string> dump_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  // `at` has to move past the line feed before the next search starts from it. For "a\n\nb\n" the
  // pairs are 0-1, 2-2 and 3-4, giving "a", an empty line and "b", so blank lines keep their place
  // in the index.
  for (std::size_t end = text.find('\n'); end != std::string::npos; at = end + 1, end = text.find('\n', at)) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// Compares complete lines, indent and trailing cells included, so a clip line that gained one more
// setting no longer matches. Looking for a piece of text with find would let that pass.
bool has_line(const std::string& text, const std::string& line) {
  const std::vector<std::string> lines = dump_lines(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// An end that isn't given stays unset, which means open; it is not the same as 0 seconds.
DumpOptions dump_range(std::optional<double> from, std::optional<double> to) {
  DumpOptions options;
  if (from) options.from = sec(*from);
  if (to) options.to = sec(*to);
  return options;
}

// The 30 s length is more than the longest clip placed on such a file here, 8 s.
MediaItem sound_file(std::string id) {
  MediaItem item = MediaItem::with_id(id, "/takes/" + id + ".wav", MediaKind::audio, MediaRole::other);
  item.hasAudio = true;
  item.duration = sec(30);
  return item;
}

// Compares the entire text, which fixes the order of the sections and the blank lines between
// them. The clip line shows just the file name, while the media block has the full path. The size
// is set by hand because a new project reads 3840x2160, as the next test shows.
TEST(TimelineDump, WorkedExample) {
  Project p = Project::create("Demo");
  p.settings.width = 1920;
  p.settings.height = 1080;
  p.settings.frameRate = FrameRate{30, 1};
  MediaItem screen = MediaItem::with_id("med_7rt2bq5x", "/Users/me/screen.mov", MediaKind::video, MediaRole::screen);
  screen.duration = sec(5);
  screen.width = 1920;
  screen.height = 1080;
  screen.frameRate = FrameRate{30, 1};
  p.media.push_back(screen);
  p.videoTracks.push_back(
      video("trk_2x7k9mqp", "Screen", RippleMode::cut, {media_clip("clp_4hd8s2ne", 0, 5, "med_7rt2bq5x")}));
  p.audioTracks.push_back(audio("trk_9fj3kw2a", "Mic", RippleMode::cut));

  EXPECT_EQ(render(p, true, 3, DumpOptions{}),
            "Demo: 00:05.000 long, 1920x1080 at 30 fps, revision 3\n"
            "Tracks top to bottom as the app shows them. cut tracks hold the take and ripple edits cut them together; "
            "follow tracks move with them; off tracks stay put.\n"
            "Clips: ID, start-end on the timeline, length, content [source in-out of the file], then settings that "
            "aren't the defaults.\n"
            "\n"
            "V1 Screen  trk_2x7k9mqp  cut\n"
            "  clp_4hd8s2ne  00:00.000-00:05.000  5.000s  screen.mov [00:00.000-00:05.000]\n"
            "\n"
            "A1 Mic  trk_9fj3kw2a  cut\n"
            "  (empty)\n"
            "\n"
            "Media\n"
            "  med_7rt2bq5x  /Users/me/screen.mov  screen  00:05.000  1920x1080 30fps\n");
}

// With no tracks, markers or media nothing follows the legend, not even a blank line, hence
// exactly three lines. The rate 30000/1001 is 29.97002..., written as 29.97, and with_revision
// false leaves the revision out whatever its number.
TEST(TimelineDump, EmptyProjectIsHeaderAndLegend) {
  Project p = Project::create("Nothing");
  p.settings.frameRate = FrameRate{30000, 1001};
  const std::string text = render(p, false, 0, DumpOptions{});
  EXPECT_EQ(dump_lines(text).size(), 3u);
  EXPECT_EQ(dump_lines(text)[0], "Nothing: 00:00.000 long, 3840x2160 at 29.97 fps");
}

// Runs one project through ranges that touch its edges. A clip must start before `to` and end
// after `from`, so touching an end isn't enough; a point marker has no length and counts when it
// sits at `from`, but not at `to`.
TEST(TimelineDump, ShownTestTable) {
  // A clip from 5 s to 10 s, point markers at 5 s and 10 s, and an empty audio track.
  Project p =
      timeline({video("v1", "Screen", RippleMode::cut, {media_clip("c", 5, 5)}), audio("a1", "Mic", RippleMode::cut)});
  p.markers = {marker("mk_at5", 5), marker("mk_at10", 10)};
  // The three flags say whether the clip and each marker are expected in the text. A null
  // range_line means the wording of the range line isn't checked for that row.
  struct Case {
    std::optional<double> from, to;
    bool clip, at5, at10;
    const char* range_line;
  } cases[] = {
      {9, {}, true, false, true, "Showing 00:09.000 to the end: clips that overlap it, at their full length."},
      {10, {}, false, false, true, nullptr},  // the clip ends at `from`; the point marker at `from` shows
      {{}, 6, true, true, false, "Showing 00:00.000 to 00:06.000: clips that overlap it, at their full length."},
      {{}, 5, false, false, false, nullptr},  // the clip and the point marker start at `to`
      {4, 11, true, true, true, nullptr},
      {{}, {}, true, true, true, nullptr},
  };
  for (const Case& c : cases) {
    // Prints -1 for an open end when a row fails; no row uses a negative bound, so the two can't
    // be confused.
    SCOPED_TRACE(testing::Message() << c.from.value_or(-1) << " " << c.to.value_or(-1));
    const std::string text = render(p, false, 0, dump_range(c.from, c.to));
    const bool ranged = c.from || c.to;
    EXPECT_EQ(has_line(text, "  c  00:05.000-00:10.000  5.000s  a.mov [00:00.000-00:05.000]"), c.clip);
    EXPECT_EQ(text.find("mk_at5") != std::string::npos, c.at5);
    EXPECT_EQ(text.find("mk_at10") != std::string::npos, c.at10);
    // The heading appears only together with at least one marker, so a range without markers has
    // no empty block.
    EXPECT_EQ(has_line(text, "Markers"), c.at5 || c.at10);
    if (c.range_line) {
      // The range line comes straight after the header and pushes the legend down by one line.
      EXPECT_EQ(dump_lines(text)[1], c.range_line);
    }
    const std::vector<std::string> lines = dump_lines(text);
    // Without a range only the audio track has no clips, giving one "(empty)". With a range that
    // wording gives way to the other, since a track may well hold clips elsewhere: from 9 s just
    // the audio track has nothing to list, from 10 s the video track has nothing either, so two.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "  (empty)"), ranged ? 0 : 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "  (nothing here in this range)"), !ranged ? 0 : c.clip ? 1 : 2);
  }
}

// The clips cover 2-4 s and 6-8 s, leaving gaps at 0-2 s and 4-6 s, which are listed on a cut
// track and on no other kind. From 1 s on, the leading gap goes unlisted although the range
// reaches into it, while the one between two listed clips stays.
TEST(TimelineDump, GapsOnCutTracksOnly) {
  const std::vector<Clip> clips = {media_clip("c1", 2, 2), media_clip("c2", 6, 2)};
  for (const RippleMode mode : {RippleMode::cut, RippleMode::follow, RippleMode::off}) {
    Project p = timeline({video("v1", "Screen", mode, clips)});
    const std::string whole = render(p, false, 0, DumpOptions{});
    const std::string ranged = render(p, false, 0, dump_range(1, {}));
    const bool cut = mode == RippleMode::cut;
    EXPECT_EQ(has_line(whole, "    gap 00:00.000-00:02.000 (2.000s)"), cut);
    EXPECT_EQ(has_line(whole, "    gap 00:04.000-00:06.000 (2.000s)"), cut);
    EXPECT_FALSE(has_line(ranged, "    gap 00:00.000-00:02.000 (2.000s)"));  // not before the first clip of a range
    EXPECT_EQ(has_line(ranged, "    gap 00:04.000-00:06.000 (2.000s)"), cut);
  }
}

// Covers what a track block says beyond its plain clip lines: link numbers, transitions and the
// settings most clips share. The first project puts links on two video tracks and transitions on
// an audio track; the second looks at shared settings alone.
TEST(TimelineDump, TrackBlockWithTransitionsLinksAndUsualSettings) {
  // V2 over V1: groups numbered by their earliest listed clip, the higher track first at equal starts.
  Clip faded = media_clip("c_in", 0, 2);
  Clip tail = media_clip("c_out", 2, 2);
  Project p = timeline({video("v1", "Low", RippleMode::follow,
                              {linked(media_clip("low3", 3, 1), "gB"), linked(media_clip("low5", 5, 1), "gLow")}),
                        video("v2", "High", RippleMode::follow,
                              {linked(media_clip("high1", 1, 1), "gA"), linked(media_clip("high5", 5, 1), "gHigh")}),
                        audio("a1", "Sound", RippleMode::off, {faded, tail})});
  // A transition naming only the clip it leads into is an "in" and is printed above that clip; one
  // naming only the clip it leaves is an "out" and is printed below it.
  Transition in = transition("tr_in", std::nullopt, std::string("c_in"), 0.5, TransitionType::fadeFromBlack);
  Transition out = transition("tr_out", std::string("c_out"), std::nullopt, 1, TransitionType::push);
  out.direction = Direction::left;
  // The link is told from both sides: the clip's line says "sound of tr_out" and the transition's
  // line says "sound c_in".
  out.soundClipID = "c_in";
  // Stored in reverse on purpose of the check: the expected text has tr_in first, so the lines
  // follow the clips and not this list.
  p.audioTracks[0].transitions = {out, in};
  const std::string text = render(p, false, 0, DumpOptions{});
  // Ending each piece in a line feed proves that nothing follows the link number. The ids low3 and
  // low5 are padded to five characters though no id on their own track is longer than four, so the
  // id column has one width across tracks.
  EXPECT_NE(text.find("  high1  00:01.000-00:02.000  1.000s  a.mov [00:00.000-00:01.000]  linked #1\n"),
            std::string::npos);
  EXPECT_NE(text.find("  low3   00:03.000-00:04.000  1.000s  a.mov [00:00.000-00:01.000]  linked #2\n"),
            std::string::npos);
  EXPECT_NE(text.find("  high5  00:05.000-00:06.000  1.000s  a.mov [00:00.000-00:01.000]  linked #3\n"),
            std::string::npos);
  EXPECT_NE(text.find("  low5   00:05.000-00:06.000  1.000s  a.mov [00:00.000-00:01.000]  linked #4\n"),
            std::string::npos);
  EXPECT_NE(text.find("\nA1 Sound  a1  off\n"
                      "    ~ fadeFromBlack 0.500s in  tr_in\n"
                      "  c_in   00:00.000-00:02.000  2.000s  a.mov [00:00.000-00:02.000]  sound of tr_out\n"
                      "  c_out  00:02.000-00:04.000  2.000s  a.mov [00:00.000-00:02.000]\n"
                      "    ~ push left 1.000s out  tr_out  sound c_in\n"),
            std::string::npos)
      << text;

  // Four clips, three at opacity 0.8: the track says so once; the fourth names what it lacks, or its own.
  std::vector<Clip> faded_clips;
  // The last clip has opacity 1, which is not written out as a setting. Its line can therefore
  // differ from the track's usual value only by saying what it lacks. It is also alone in its link
  // group, and still gets a number.
  for (int i = 0; i < 4; ++i) {
    Clip c = media_clip("o" + std::to_string(i), i, 1);
    c.video = VideoProperties{};
    c.video->opacity = i < 3 ? 0.8 : 1;
    if (i == 3) c.linkGroup = "solo";
    faded_clips.push_back(c);
  }
  Project q = timeline({video("vo", "Faded", RippleMode::cut, faded_clips)});
  const std::string faded_text = render(q, false, 0, DumpOptions{});
  EXPECT_TRUE(has_line(faded_text, "V1 Faded  vo  cut  (most clips: opacity 0.8)"));
  EXPECT_TRUE(has_line(faded_text, "  o0  00:00.000-00:01.000  1.000s  a.mov [00:00.000-00:01.000]"));
  EXPECT_TRUE(has_line(faded_text,
                       "  o3  00:03.000-00:04.000  1.000s  a.mov [00:00.000-00:01.000]  linked #1  not: "
                       "opacity 0.8"));
  // With a value of its own the clip names just that value; "not: opacity 0.8" would add nothing,
  // so it disappears.
  faded_clips[3].video->opacity = 0.5;
  q = timeline({video("vo", "Faded", RippleMode::cut, faded_clips)});
  EXPECT_TRUE(has_line(render(q, false, 0, DumpOptions{}),
                       "  o3  00:03.000-00:04.000  1.000s  a.mov [00:00.000-00:01.000]  linked #1  opacity 0.5"));
}

// Every flag is switched on at once to fix their order on the track line. A voice chain that is
// present but empty is spelled out, and a clip whose media isn't in the project is still listed,
// marked as missing both on its line and in the media block.
TEST(TimelineDump, TrackFlagsVoiceChainAndMedia) {
  Track t = audio("a1", "Mic", RippleMode::cut, {media_clip("c", 0, 1, "med_gone")});
  t.locked = t.hidden = t.muted = t.solo = true;
  t.targeted = false;
  t.voiceChain = VoiceChain{};
  Project p = timeline({t});
  MediaItem take = MediaItem::with_id("med_take", "/t/take.mov", MediaKind::video, MediaRole::camera);
  take.takeID = "take_1";
  p.media.push_back(take);
  // The media block lists what clips play, so med_take needs this clip to show up there. The test
  // gives the file no length or size, and its line shows none.
  p.audioTracks[0].clips.push_back(media_clip("d", 1, 1, "med_take"));
  const std::string text = render(p, false, 0, DumpOptions{});
  EXPECT_TRUE(
      has_line(text, "A1 Mic  a1  cut locked hidden muted solo untargeted  voice chain: empty (plays as recorded)"));
  EXPECT_TRUE(has_line(text, "  c  00:00.000-00:01.000  1.000s  med_gone (missing) [00:00.000-00:01.000]"));
  EXPECT_TRUE(has_line(text, "  med_gone  (missing from the project)"));
  EXPECT_TRUE(has_line(text, "  med_take  /t/take.mov  camera  take take_1 +0.000s"));
}

// Media without a transcript are named in the order the clips first play them, each once: med_x is
// played by c1 and c3 but stands there one time.
TEST(TimelineDump, NoTranscriptLineNamesEachMediaOnceAfterTheLegend) {
  Project p = timeline(
      {audio("a1", "Mic", RippleMode::cut,
             {media_clip("c1", 0, 2, "med_x"), media_clip("c2", 2, 2, "med_y"), media_clip("c3", 4, 2, "med_x")})});
  p.media = {sound_file("med_x"), sound_file("med_y")};
  DumpOptions options;
  // An empty optional means there is no transcript yet. A transcript without words is a different
  // answer, which the next test reads as "(no words)".
  options.transcript_of = [](const MediaItem&) { return std::optional<Transcript>(); };
  const char* line = "No transcript yet for med_x, med_y, so its clips show no words.";
  EXPECT_EQ(dump_lines(render(p, false, 0, options))[3], line);
  options.from = sec(1);
  EXPECT_EQ(dump_lines(render(p, false, 0, options))[4], line);
}

// Covers which words a range keeps and where the three dots go, then the wrapping on its own
// through `wrap`.
TEST(TimelineDump, WordsCutByTheRangeAndWrapped) {
  Transcript transcript;
  for (int i = 0; i < 8; ++i) {
    // Word i lasts from i to i + 0.5 s, so w2 ends at 2.5 s and w6 starts at 6 s, exactly where
    // the range ends used below fall.
    transcript.words.push_back(
        TranscriptWord{"w" + std::to_string(i), sec(i), sec(i + 0.5), std::nullopt, std::nullopt});
  }
  Project p = timeline(
      {audio("a1", "Mic", RippleMode::cut, {media_clip("c", 0, 8, "med_x"), media_clip("quiet", 8, 2, "med_silent")})});
  p.media = {sound_file("med_x"), sound_file("med_silent")};
  DumpOptions options;
  options.transcript_of = [&](const MediaItem& item) {
    return item.id == "med_x" ? std::optional<Transcript>(transcript) : std::optional<Transcript>(Transcript{});
  };
  EXPECT_TRUE(has_line(render(p, false, 0, options), "      \"w0 w1 w2 w3 w4 w5 w6 w7\""));
  options.from = sec(2.5);  // w2 ends at 2.5, so it is cut off
  options.to = sec(6);      // w6 starts at 6
  const std::string text = render(p, false, 0, options);
  EXPECT_TRUE(has_line(text, "      \"...w3 w4 w5...\""));
  // The end now lies past the last word, so the trailing dots go; the leading ones stay because w0
  // to w2 are still cut off.
  options.to = sec(20);
  EXPECT_TRUE(has_line(render(p, false, 0, options), "      \"...w3 w4 w5 w6 w7\""));
  options.from.reset();
  EXPECT_TRUE(has_line(render(p, false, 0, options), "      (no words)"));  // the silent take's transcript is empty

  // A 300-character text (more bytes than characters): lines of at most 100 characters behind six spaces,
  // each as full as the next word allows.
  std::string long_text = "wörds";
  // Lengths are counted in characters, as "ö" takes two bytes. A step adds 5 or 11 characters and
  // starts from at most 289, so the text can't pass 300 here, and the next line fills it up to
  // exactly that.
  for (int i = 1; utf8::code_point_count(long_text) < 290; ++i) long_text += i % 7 == 0 ? " wörterbuch" : " wörd";
  while (utf8::code_point_count(long_text) < 300) long_text += "x";
  ASSERT_EQ(utf8::code_point_count(long_text), 300u);
  const std::vector<std::string> wrapped = timeline_dump::wrap(long_text, 100, "      ");
  ASSERT_GE(wrapped.size(), 3u);
  std::string joined;
  for (std::size_t i = 0; i < wrapped.size(); ++i) {
    const std::string& line = wrapped[i];
    EXPECT_LE(utf8::code_point_count(line), 100u) << line;
    // A seventh character that isn't a space proves the indent is six spaces and no more.
    EXPECT_TRUE(line.starts_with("      ") && line[6] != ' ') << line;
    if (i + 1 < wrapped.size()) {
      // Takes the first word of the following line. If that line is a single word, find answers
      // npos, and npos - 6 is still large enough for substr to take the rest.
      const std::string next = wrapped[i + 1].substr(6, wrapped[i + 1].find(' ', 6) - 6);
      // The next word and a space would not have fitted any more, so no line was broken early. The
      // indent counts towards the 100.
      EXPECT_GT(utf8::code_point_count(line) + 1 + utf8::code_point_count(next), 100u) << line;
    }
    joined += (joined.empty() ? "" : " ") + line.substr(6);
  }
  // Joined by single spaces the lines give back the text, so wrapping loses, repeats and reorders
  // nothing.
  EXPECT_EQ(joined, long_text);
  EXPECT_EQ(timeline_dump::wrap("  a   b ", 100, ""), (std::vector<std::string>{"a b"}));
  // A word is never split: with its indent this line is 122 characters long, over the width of
  // 100.
  EXPECT_EQ(timeline_dump::wrap(std::string(120, 'x'), 100, "  "),
            (std::vector<std::string>{"  " + std::string(120, 'x')}));
  // Text made of spaces alone gives no lines at all, not one empty line.
  EXPECT_TRUE(timeline_dump::wrap("   ", 100, "  ").empty());
}

// Feeds values no proper project would have: a negative start and length, numbers that are NaN or
// 1e300, empty names, a frame rate over zero and the largest revision. The read-out has to print
// them as they are. The range starts at -10 s so that the clip at -3 s is among those listed.
TEST(TimelineDump, BadInputReadsWithoutFailing) {
  Clip odd = text_clip("t\"1", -3, -1, "line one\nline \"two\" \xF0\x9F\x98\x80");
  odd.speed = std::nan("");
  odd.video = VideoProperties{};
  odd.video->opacity = std::nan("");
  odd.video->transform.scale = 1e300;
  Clip huge = media_clip("m", 0, 1, "med_x");
  huge.speed = 1e300;
  huge.linkGroup = "nobody";
  Project p = timeline({video("", "", RippleMode::cut, {odd, huge})});
  p.name.clear();
  p.settings.frameRate = FrameRate{30, 0};
  const std::string text = render(p, true, 18446744073709551615u, dump_range(-10, {}));
  // The odd clip ends before zero, so the length comes from the other one, which ends at 1 s. A
  // rate of 30/0 reads as inf.
  EXPECT_EQ(dump_lines(text)[0], ": 00:01.000 long, 3840x2160 at inf fps, revision 18446744073709551615");
  // The line break inside the text becomes " / ", which keeps the clip on one line; quotes inside
  // it are left as they are.
  EXPECT_NE(text.find("text \"line one / line \"two\" \xF0\x9F\x98\x80\""), std::string::npos) << text;
  EXPECT_NE(text.find("speed nanx"), std::string::npos);
  EXPECT_NE(text.find("opacity nan"), std::string::npos);
  EXPECT_NE(text.find("  (missing from the project)"), std::string::npos);
}

}  // namespace
}  // namespace corvelin
