/*
 * Checks how a project is created, compared and carried through JSON. The first tests look at the
 * two factories, the next at equality, and the rest at decoding, with error paths that run from
 * the project down into nested settings, tracks and metadata. Identifiers are drawn afresh for
 * each new project and for each read without an id, so the tests compare whole values only where
 * the id is given or copied.
 */
#include "core/model/project.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/json/testing/json_test_support.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

// Searching backwards from position 0 can match only at the start, which makes rfind a prefix
// test. The size check assumes a four-character prefix and demands something after it, so "prj_"
// alone fails.
bool has_prefix(const std::string& id, const char* prefix) { return id.rfind(prefix, 0) == 0 && id.size() > 4; }

TEST(Project, CreateMakesAnEmptyDocument) {
  Project p = Project::create("");
  EXPECT_EQ(p.name, "");
  EXPECT_TRUE(has_prefix(p.id, "prj_"));
  EXPECT_EQ(p.schemaVersion, 8);
  EXPECT_EQ(p.settings, ProjectSettings::defaults());
  EXPECT_TRUE(p.media.empty() && p.videoTracks.empty() && p.audioTracks.empty() && p.lookTracks.empty());
  EXPECT_TRUE(p.markers.empty() && p.metadata.empty());
  EXPECT_FALSE(p.production || p.look);
}

TEST(Project, StandardHasTheStockTracksAndStartsRaw) {
  Project p = Project::standard("Demo");
  EXPECT_EQ(p.settings.loudness, LoudnessMode::raw);
  EXPECT_EQ(Project::create("Demo").settings.loudness, LoudnessMode::levelled);
  // With loudness set back to levelled, the copy must equal the defaults, which shows that
  // loudness is the only setting the standard project changes.
  ProjectSettings levelled = p.settings;
  levelled.loudness = LoudnessMode::levelled;
  EXPECT_EQ(levelled, ProjectSettings::defaults());

  struct Row {
    const char* name;
    RippleMode ripple;
  };
  const Row video[] = {{"Screen", RippleMode::cut},
                       {"Camera", RippleMode::cut},
                       {"B-roll", RippleMode::follow},
                       {"Graphics", RippleMode::follow},
                       {"Text", RippleMode::follow}};
  const Row audio[] = {{"Mic", RippleMode::cut},
                       {"System audio", RippleMode::cut},
                       {"Music", RippleMode::follow},
                       {"SFX", RippleMode::follow}};
  // A failed ASSERT_EQ leaves only this lambda, not the test. It still keeps the loop from
  // indexing past a track list that is too short.
  auto check = [](const TrackList& tracks, std::span<const Row> rows, TrackKind kind) {
    ASSERT_EQ(tracks.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      const Track& t = tracks[i];
      EXPECT_EQ(t.name, rows[i].name);
      EXPECT_EQ(t.kind, kind);
      EXPECT_EQ(t.rippleMode, rows[i].ripple) << t.name;
      EXPECT_TRUE(has_prefix(t.id, "trk_"));
      EXPECT_TRUE(t.targeted && !t.muted && !t.solo && !t.locked && !t.hidden);
      EXPECT_TRUE(t.clips.empty() && t.transitions.empty() && !t.voiceChain);
    }
  };
  check(p.videoTracks, video, TrackKind::video);
  check(p.audioTracks, audio, TrackKind::audio);
  EXPECT_TRUE(p.lookTracks.empty() && p.media.empty() && !p.production && !p.look);
  EXPECT_NE(p.videoTracks[0].id, p.videoTracks[1].id);

  // Fresh identifiers make two standard projects of one name unequal.
  EXPECT_NE(Project::standard("Demo"), Project::standard("Demo"));
}

TEST(Project, EqualityCoversEveryField) {
  const Project base = Project::standard("Demo");
  EXPECT_EQ(Project(base), base);

  using Change = void (*)(Project&);
  // The lambdas capture nothing, so they convert to plain function pointers. The swap row shows
  // that track order counts, and the last row relies on NaN being unequal to the -1.0 in the base.
  const Change changes[] = {
      [](Project& p) { p.schemaVersion = 7; },
      [](Project& p) { p.metadata["script"] = "a.md"; },
      [](Project& p) { p.settings.width = 1920; },
      [](Project& p) { p.production = Production{}; },  // absent against two empty lists
      [](Project& p) { p.look = ProjectLook{}; },
      [](Project& p) { p.audioTracks[0].voiceChain = VoiceChain{}; },
      [](Project& p) { std::swap(p.videoTracks[0], p.videoTracks[1]); },
      [](Project& p) { p.settings.truePeakCeiling = NAN; },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    // Each change gets its own copy of the base, so a row cannot pass because of an earlier row's
    // difference.
    Project changed = base;
    changes[i](changed);
    EXPECT_NE(changed, base) << "change " << i;
  }

  // Metadata compares by content: the same two entries added in opposite order are equal.
  Project a = base, b = base;
  a.metadata = {{"x", "1"}, {"y", "2"}};
  b.metadata["y"] = "2";
  b.metadata["x"] = "1";
  EXPECT_EQ(a, b);

  // Copies own their tracks, so removing one from the copy leaves the base with its five.
  Project copy = base;
  copy.videoTracks.pop_back();
  EXPECT_EQ(base.videoTracks.size(), 5u);
}

TEST(Project, EmptyDocumentReadsWithDefaults) {
  auto p = from_json<Project>(*parse("{}"));
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Untitled");
  EXPECT_EQ(p->schemaVersion, 8);
  EXPECT_TRUE(has_prefix(p->id, "prj_"));
  EXPECT_EQ(p->settings, ProjectSettings::defaults());
  EXPECT_FALSE(p->production || p->look);
  // An id is drawn on every read of a document without one.
  EXPECT_NE(from_json<Project>(*parse(R"({"id":null})"))->id, p->id);

  // The id is given here so that the whole output can be predicted. The unknown key is dropped,
  // and unset production and look are left out, whereas empty lists and empty metadata are
  // written.
  EXPECT_EQ(read_then_write<Project>(R"({"id":"prj_1","unknown":true})"),
            R"({"audioTracks":[],"id":"prj_1","lookTracks":[],"markers":[],"media":[],"metadata":{},)"
            R"("name":"Untitled","schemaVersion":8,"settings":)" +
                to_compact(to_json(ProjectSettings::defaults())) + R"(,"videoTracks":[]})");
}

TEST(Project, ReadsAndWritesBack) {
  struct Case {
    const char* json;
    const char* contains;  // a piece of the written form, or the read's error
  };
  // Schema versions other than 8 are kept as read, both older and newer; only a missing or null
  // one becomes 8. An empty production object counts as present and is written with its two empty
  // lists.
  const Case cases[] = {
      {R"({"schemaVersion":null})", R"("schemaVersion":8)"},
      {R"({"schemaVersion":7})", R"("schemaVersion":7)"},
      {R"({"schemaVersion":99})", R"("schemaVersion":99)"},
      {R"({"production":{}})", R"("production":{"scripts":[],"takes":[]})"},
      {R"({"production":null,"look":null})", R"("name":"Untitled")"},
      {R"({"metadata":{"b":"2","a":"1"}})", R"("metadata":{"a":"1","b":"2"})"},
      {R"({"settings":{"alternateFormats":[]}})", R"("alternateFormats":[])"},
      {R"({"lookTracks":[{"kind":"zoom","id":"trk_z"}]})", R"("id":"trk_z","kind":"zoom")"},
      {R"({"name":3})", "error: name: expected a string"},
      {R"({"settings":{"width":"x"}})", "error: settings.width: expected an integer"},
      {R"({"settings":{"loudness":"loud"}})",
       "error: settings.loudness: cannot initialize LoudnessMode from invalid String value loud"},
      {R"({"settings":{"frameRate":{"numerator":25}}})",
       R"(error: settings.frameRate.denominator: no value for key "denominator")"},
      {R"({"settings":{"alternateFormats":[{"id":"p","name":"P","width":1}]}})",
       R"(error: settings.alternateFormats.[0].height: no value for key "height")"},
      {R"({"metadata":{"a":1}})", "error: metadata.a: expected a string"},
      {R"({"videoTracks":[{"kind":"video"},{}]})", R"(error: videoTracks.[1].kind: no value for key "kind")"},
      {R"({"production":[]})", "error: production: expected an object"},
      {"[]", "error: expected an object"},
  };
  for (const Case& c : cases) {
    std::string out = read_then_write<Project>(c.json);
    // The expected text picks the comparison. Errors must match in full, but a successful read is
    // searched for a fragment, because most rows give no project id and the output then holds a
    // freshly drawn one.
    if (std::string_view(c.contains).starts_with("error: "))
      EXPECT_EQ(out, c.contains) << c.json;
    else
      EXPECT_NE(out.find(c.contains), std::string::npos) << c.json << " -> " << out;
  }
}

TEST(Project, RoundTripsTheStandardProject) {
  Project p = Project::standard("Round");
  p.metadata["k"] = "v";
  // An empty production block must come back as present, since equality tells it apart from an
  // absent one.
  p.production = Production{};
  // The written JSON carries the project and track ids, so reading draws no new ones and the
  // result can equal the original.
  auto back = from_json<Project>(to_json(p));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, p);
}

}  // namespace
}  // namespace corvelin
