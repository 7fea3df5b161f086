/*
 * Checks the readings of markers, audio levels, captions, follow rows and camera takes, by tables
 * of cases where one rule has many inputs. TracksTwin supplies two takes that meet at 4 s and end
 * at 6 s; a case changes that twin, reads it with an optional template document and compares the
 * result. Cases that change the twin through a build function each start from a fresh one, so
 * nothing carries over. The levels and the split helper are also tested directly, without a twin.
 */
#include "format/sv/sv_twin_reader_tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "format/testing/sv_twin_fixture.h"

namespace corvelin::format {
namespace {

using sv_twin_reading::audio_level;

AudioProperties gain(double db, double fade_in = 0, double fade_out = 0) {
  AudioProperties audio;
  audio.gainDB = db;
  audio.fadeIn = seconds(fade_in);
  audio.fadeOut = seconds(fade_out);
  return audio;
}

// Takes on segment 1 from 0 to 4 s and on segment 2 from 4 to 6 s.
struct TracksTwin : Twin {
  TracksTwin() {
    add("Camera", "clip_a", "med_sv01camera", 0, 4);
    add("Camera", "clip_b", "med_sv02camera", 4, 2);
  }

  // This overload hides the base class's read, so the call has to be qualified with Twin:: to
  // reach the one that takes a package.
  SVTwinRead read(const EditDocument& template_document = {}) const {
    return Twin::read(three_segments(), template_document);
  }

  Track& captions_track() {
    Track& track = project.videoTracks.emplace_back();
    track.id = "trk_svcaptions";
    track.name = "Captions";
    return track;
  }

  // The first clip of a track, with sound settings of this gain.
  Clip& sound(std::string_view track_name, double gain_db) {
    // The track name goes into the clip id so that one twin can hold a sound clip on each of
    // several tracks under different ids.
    Clip& clip = add(track_name, fmt::format("clip_{}", track_name), "med_sv01camera", 0, 4);
    clip.audio = gain(gain_db);
    return clip;
  }
};

// The markers share one id and name, since neither affects the kind or the segment a marker is
// read as.
Marker marker(MarkerKind kind, std::optional<std::string> note, double time) {
  Marker m;
  m.id = "mk_test";
  m.time = seconds(time);
  m.name = "M";
  m.kind = kind;
  m.note = std::move(note);
  return m;
}

ClipContent text(std::string words, std::optional<std::string> preset = std::nullopt) {
  TextContent content;
  content.text = std::move(words);
  content.preset = std::move(preset);
  return ClipContent::text(std::move(content));
}

TEST(SVTwinReaderTracks, FirstSplitPiece) {
  // A leading run of separators is skipped whole, so "::retake::x" gives "retake" and not an empty
  // piece, while text of separators alone gives none, just like empty text.
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"cue: look up", "cue"}, {"::retake::x", "retake"}, {"plain", "plain"}, {"", std::nullopt}, {":::", std::nullopt},
  };
  for (const auto& [text, piece] : cases) EXPECT_EQ(sv_twin_reading::first_split_piece(text, ':'), piece) << text;
}

TEST(SVTwinReaderTracks, MarkerKindsAndSegments) {
  struct Case {
    MarkerKind kind;
    std::optional<std::string> note;
    double time;
    RecordingMarkerType expected;
    std::int64_t segment;
  };
  // The times probe the edges of the takes: 4 s, where they meet, belongs to the later one, 6 s
  // still counts as the last take, and 6.5 s is off the timeline and gives segment 0. Among the
  // notes, "Retake" shows that words match by exact case, and the chapter marker with the note
  // "cue" that the kind comes first.
  const Case cases[] = {
      {MarkerKind::comment, "cue: look up", 0, RecordingMarkerType::cue, 1},
      {MarkerKind::marker, " \tretake ", 3.5, RecordingMarkerType::retake, 1},
      {MarkerKind::marker, ":chapter:", 4, RecordingMarkerType::chapter, 2},
      {MarkerKind::marker, "Retake", 1, RecordingMarkerType::manual, 1},
      {MarkerKind::marker, "manual", 1, RecordingMarkerType::manual, 1},
      {MarkerKind::todo, ":", 1, RecordingMarkerType::manual, 1},
      {MarkerKind::todo, std::nullopt, 1, RecordingMarkerType::manual, 1},
      {MarkerKind::chapter, "cue", 1, RecordingMarkerType::chapter, 1},
      {MarkerKind::section, std::nullopt, 1, RecordingMarkerType::chapter, 1},
      {MarkerKind::marker, std::nullopt, 6, RecordingMarkerType::manual, 2},  // the very end of the last take
      {MarkerKind::marker, std::nullopt, 6.5, RecordingMarkerType::manual, 0},
  };
  TracksTwin twin;
  for (const Case& c : cases) twin.project.markers.push_back(marker(c.kind, c.note, c.time));
  const SVTwinRead read = twin.read();
  // The loop below indexes both lists, so the test has to stop here if their sizes differ.
  ASSERT_EQ(read.markers.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(read.markers[i], (EditorTimelineMarker{"M", cases[i].segment, cases[i].time, cases[i].expected})) << i;
  }
  // A marker off the timeline gives no warning; segment 0 is the only sign of it.
  EXPECT_TRUE(read.warnings.empty());
}

TEST(SVTwinReaderTracks, AudioLevels) {
  struct Case {
    double gain;
    double hint;
    double level;
  };
  // Zero gain and gains from -96 dB down are settled before the hint is looked at. 0.4999 comes to
  // about -6.022 dB, the same as -6.02 in hundredths, so it is returned as it stands; its negative
  // is passed over. 0.001 dB is finer than a hundredth, so no rounded factor matches it and the
  // exact one is returned.
  const Case cases[] = {
      {0, 0.5, 1},
      {-96, 1, 0},
      {-100, 1, 0},
      {-6.02, 1, 0.5},
      {-6.02, 0.4999, 0.4999},  // the hint gives the same gain
      {-6.02, -0.4999, 0.5},
      {3.5, 1, 1.496},
      {0.001, 1, std::pow(10.0, 0.001 / 20)},
  };
  for (const Case& c : cases) {
    Track track;
    track.clips.push_back(Clip::create(ClipContent::media("m"), Time{}, seconds(1)));
    track.clips.front().audio = gain(c.gain);
    Clip second = track.clips.front();
    second.audio->gainDB = -40;  // only the first clip counts
    track.clips.push_back(second);
    EXPECT_EQ(audio_level(&track, c.hint), c.level) << c.gain;
  }
  Track empty;
  EXPECT_EQ(audio_level(nullptr, 0.5), 1);
  EXPECT_EQ(audio_level(&empty, 0.5), 1);
  empty.clips.push_back(Clip::create(ClipContent::media("m"), Time{}, seconds(1)));
  EXPECT_EQ(audio_level(&empty, 0.5), 1);  // no sound settings
  // A gain that is not a number fails each comparison on the way, the hint's and the candidates'
  // included, and comes out of pow unchanged in kind. It needs isnan because it is not equal even
  // to itself.
  empty.clips.front().audio = gain(std::nan(""));
  EXPECT_TRUE(std::isnan(audio_level(&empty, 0.5)));
}

TEST(SVTwinReaderTracks, SoundLevelsAndMutes) {
  // The fields are mic level, system level, system mute, mic mute, with the system's mute before
  // the mic's. All four differ from what an untouched twin gives, so any value taken straight from
  // the template would show.
  const EditAudio stated{0.5, 0.7, true, true};
  struct Case {
    const char* what;
    std::function<void(TracksTwin&)> build;
    std::optional<EditAudio> template_audio;
    std::optional<EditAudio> audio;
  };
  const Case cases[] = {
      {"nothing to say", [](TracksTwin&) {}, std::nullopt, std::nullopt},
      {"no sound tracks, template audio", [](TracksTwin& t) { t.project.audioTracks.clear(); }, stated, EditAudio{}},
      {"a muted mic", [](TracksTwin& t) { t.track("Mic").muted = true; }, std::nullopt, EditAudio{1, 1, false, true}},
      {"levels from gains",
       [](TracksTwin& t) {
         t.sound("Mic", -6.02);
         // 12 dB is a factor of about 3.98, which is brought down to 2 before it is stored.
         t.sound("System audio", 12);
       },
       std::nullopt, EditAudio{0.5, 2, false, false}},
      {"a gain that is not a number", [](TracksTwin& t) { t.sound("Mic", std::nan("")); }, std::nullopt, EditAudio{}},
  };
  for (const Case& c : cases) {
    TracksTwin twin;
    c.build(twin);
    EditDocument document;
    document.audio = c.template_audio;
    const SVTwinRead read = twin.read(document);
    EXPECT_EQ(read.document.audio, c.audio) << c.what;
    // Where no audio is expected this compares with false, as the mute is reported on the read
    // itself even when the document leaves audio out.
    EXPECT_EQ(read.mic_muted, c.audio && c.audio->mic_muted) << c.what;
  }
}

TEST(SVTwinReaderTracks, Captions) {
  // This text and the settings built below state the same values and have to be changed together.
  const std::string stored =
      R"({"enabled":true,"style":"highlight","verticalPosition":0.5,"fontScale":1.2,"maxWordsPerLine":4})";
  EditCaptions settings;
  settings.enabled = true;
  settings.style = EditCaptionsStyle::highlight;
  settings.vertical_position = 0.5;
  settings.font_scale = 1.2;
  settings.max_words_per_line = 4;
  // The position is left at its default, which has to equal the 0.88 used for a preset clip
  // without picture settings, or the case that expects this value fails.
  EditCaptions classic;
  classic.enabled = true;
  classic.style = EditCaptionsStyle::classic;
  EditCaptions off = settings;
  off.enabled = false;
  EditCaptions mono = settings;
  mono.style = EditCaptionsStyle::mono;
  mono.vertical_position = 0.8;

  // Only the y of the position is read back, so a placed clip moves captions to 0.8, away from the
  // 0.5 of the settings.
  const auto text_clip = [](TracksTwin& t, std::optional<std::string> preset, bool placed) {
    Clip& clip = t.add_clip("Captions", "clip_svcap0001", text("Hi", preset), 1, 1);
    if (placed) clip.video.emplace().transform.position = Point{0.5, 0.8};
  };
  struct Case {
    const char* what;
    std::function<void(TracksTwin&)> build;
    std::optional<EditCaptions> template_captions;
    std::optional<EditCaptions> captions;
  };
  // A second value of "off" means the settings survive with only the switch cleared: without
  // caption clips, a template that has captions on still reads back as off.
  const Case cases[] = {
      {"nothing", [](TracksTwin&) {}, std::nullopt, std::nullopt},
      {"the template's, without a captions track", [](TracksTwin&) {}, settings, off},
      {"a track with a preset clip",
       [&](TracksTwin& t) {
         t.project.metadata["sv.captions"] = stored;
         t.captions_track();
         text_clip(t, "sv-mono", true);
       },
       std::nullopt, mono},
      {"a preset clip without picture settings",
       [&](TracksTwin& t) {
         t.captions_track();
         text_clip(t, "sv-classic", false);
       },
       std::nullopt, classic},
      {"a clip of another preset",
       [&](TracksTwin& t) {
         // The preset is not a captions style, so the clip switches captions on but its 0.8 is
         // ignored and the settings keep their 0.5.
         t.captions_track();
         text_clip(t, "title", true);
       },
       settings, settings},
      {"none made, settings on",
       [&](TracksTwin& t) {
         t.project.metadata["sv.captions"] = stored;
         t.project.metadata["sv.captions.made"] = "0";
         // A captions track without clips counts the same as no track at all, so the stored switch
         // decides.
         t.captions_track();
       },
       std::nullopt, settings},
      {"some made, all removed",
       [&](TracksTwin& t) {
         // With "1" made and no clips left, captions read as switched off although the stored
         // settings have them on.
         t.project.metadata["sv.captions"] = stored;
         t.project.metadata["sv.captions.made"] = "1";
       },
       std::nullopt, off},
      {"none made, no settings", [&](TracksTwin& t) { t.project.metadata["sv.captions.made"] = "0"; }, std::nullopt,
       std::nullopt},
      {"settings that do not read",
       [&](TracksTwin& t) {
         // Settings that do not parse count as none, so the template's are the base; and with no
         // stored switch to keep, even "0" made leaves captions off.
         t.project.metadata["sv.captions"] = "{not json";
         t.project.metadata["sv.captions.made"] = "0";
       },
       settings, off},
  };
  for (const Case& c : cases) {
    TracksTwin twin;
    c.build(twin);
    EditDocument document;
    document.captions = c.template_captions;
    EXPECT_EQ(twin.read(document).document.captions, c.captions) << c.what;
  }
}

TEST(SVTwinReaderTracks, OtherTracksBecomeFollowRows) {
  TracksTwin twin;
  twin.project.media[1].path = "/";  // no file name left
  Clip& named = twin.add("B-roll", "clip_named", "med_sv02camera", 5, 1, 0.5);
  named.name = "Cutaway";
  named.audio = gain(-3, 0.25, 0.5);
  twin.add("B-roll", "clip_media", "med_sv03camera", 2, 1).enabled = false;
  // It starts at 2 s like clip_media, so the two test that equal starts keep track order. The clip
  // at 5 s was added before both and has to sort after them.
  twin.add("B-roll", "clip_unknown", "med_gone", 2, 1);
  twin.add("B-roll", "clip_nameless", "med_sv02camera", 8, 1);
  twin.add_clip("Graphics", "clip_title", text("Welcome"), 3, 1);
  twin.add_clip("Graphics", "clip_graphic", ClipContent::graphic(GraphicContent{}), 1, 1);
  twin.add_clip("Text", "clip_colour", ClipContent::solid(RGBA{}), 0, 1);
  twin.add_clip("Text", "clip_adjust", ClipContent::adjustment(), 1, 1);
  twin.add_clip("Text", "clip_zoom", ClipContent::zoom(ZoomRegion{}), 2, 1);
  twin.add("SFX", "clip_sfx", "med_sv01camera", 0, 1);
  // Music has no clips, yet it gets a row because of its name, with the track's mute on it.
  twin.track("Music").muted = true;
  Track extra = twin.track("Music");
  extra.id = "trk_extra";
  extra.name = "Extra";
  twin.project.audioTracks.push_back(extra);  // empty, and not one of the stock names: no row
  Track& captions = twin.captions_track();
  // The track is still left out of the rows under this spelling, because names are compared in
  // lower case.
  captions.name = "CAPTIONS";
  twin.add_clip("CAPTIONS", "clip_cap", text("Hi"), 0, 1);
  const SVTwinRead read = twin.read();

  std::vector<std::string> names;
  for (const SVTwinReadFollowRow& row : read.follow_rows) names.push_back(row.name);
  // Rows follow the video tracks first and then the audio tracks. Camera, captions, Mic and System
  // audio are absent because other steps read them.
  EXPECT_EQ(names, (std::vector<std::string>{"B-roll", "Graphics", "Text", "Music", "SFX"}));
  const SVTwinReadFollowRow& broll = read.follow_rows[0];
  EXPECT_EQ(broll.kind, SVTwinReadFollowKind::picture);
  ASSERT_EQ(broll.spans.size(), 4u);
  SVTwinReadFollowSpan media;
  media.clip_id = "clip_media";
  media.title = "c3.mov";
  media.media_id = "med_sv03camera";
  media.start = 2;
  media.end = 3;
  media.enabled = false;
  EXPECT_EQ(broll.spans[0], media);
  EXPECT_EQ(broll.spans[1].title, "med_gone");
  SVTwinReadFollowSpan sound = media;
  sound.clip_id = "clip_named";
  sound.title = "Cutaway";
  sound.media_id = "med_sv02camera";
  sound.start = 5;
  sound.end = 6;
  sound.source_start = 0.5;
  sound.audible = true;
  sound.gain_db = -3;
  sound.fade_in = 0.25;
  sound.fade_out = 0.5;
  sound.enabled = true;
  EXPECT_EQ(broll.spans[2], sound);
  // The title is empty rather than the media id: the project has this item, only its path holds no
  // file name.
  EXPECT_EQ(broll.spans[3].title, "");

  const auto titles = [](const SVTwinReadFollowRow& row) {
    std::vector<std::string> out;
    for (const SVTwinReadFollowSpan& span : row.spans) out.push_back(span.title);
    return out;
  };
  EXPECT_EQ(read.follow_rows[1].kind, SVTwinReadFollowKind::graphics);
  EXPECT_EQ(titles(read.follow_rows[1]), (std::vector<std::string>{"Graphic", "Welcome"}));
  EXPECT_EQ(titles(read.follow_rows[2]), (std::vector<std::string>{"Colour", "Adjustment", "clip_zoom"}));
  EXPECT_EQ(read.follow_rows[3].kind, SVTwinReadFollowKind::music);
  EXPECT_TRUE(read.follow_rows[3].muted);
  EXPECT_TRUE(read.follow_rows[3].spans.empty());
  EXPECT_EQ(read.follow_rows[4].kind, SVTwinReadFollowKind::sound);
  EXPECT_TRUE(read.follow_rows[4].spans.front().audible);  // on an audio track
}

TEST(SVTwinReaderTracks, CameraTakes) {
  TracksTwin twin;
  // With video on each item, the screen file cannot be left out merely for having none.
  for (MediaItem& item : twin.project.media) item.hasVideo = true;
  MediaItem imported = MediaItem::with_id("med_import", "/films/a.mov", MediaKind::video, MediaRole::camera);
  imported.hasVideo = true;
  // Placed first in the project's media, so its last place in the result cannot come from media
  // order. The third segment's camera is listed too, although no clip plays it.
  twin.project.media.insert(twin.project.media.begin(), imported);
  const SVTwinRead read = twin.read();
  std::vector<std::string> ids;
  for (const SVCameraTake& take : read.camera_takes) ids.push_back(take.media_id);
  // The screen file gives no camera take; the imported camera file comes after every segment's.
  EXPECT_EQ(ids, (std::vector<std::string>{"med_sv01camera", "med_sv02camera", "med_sv03camera", "med_import"}));
  EXPECT_EQ(read.camera_takes.back().segment, std::nullopt);
}

}  // namespace
}  // namespace corvelin::format
