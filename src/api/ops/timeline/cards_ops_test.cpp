/*
 * Drives the cards operation through the JSON text it takes and returns, and calls its sound
 * helpers directly. The fixture opens a project with two section markers and installs a fake
 * library, whose contents and failures the tests adjust before sending a request. Comparing the
 * revision before and after tells a plan from a committed edit. Several tests send requests in
 * sequence to one open project, so a later answer depends on what an earlier one applied.
 */
#include "api/ops/timeline/cards_ops.h"

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/ops/timeline/section_card_sounds.h"
#include "api/seams/asset_library.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/json_at.h"
#include "assets/import_folders/scan_queue.h"
#include "assets/library/asset_library.h"
#include "assets/providers/built_in_sounds_provider.h"
#include "core/commands/edit_command.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/kit/kit.h"

namespace corvelin {
namespace cards_ops_test {

namespace fs = std::filesystem;
using namespace test_timeline;
using testing_support::json_at;

// A library that holds the whooshes it is given; a placement can be made to fail or to carry no media.
class FakeLibrary final : public seams::AssetLibrary {
 public:
  std::map<std::string, MediaItem> sounds;  // by asset ID
  std::optional<ServiceError> placement_error;
  bool without_media = false;
  fs::path file;  // where the library plays its sounds from

  Result<std::optional<Asset>, ServiceError> asset(const std::string& id) const override {
    if (!sounds.contains(id)) return std::optional<Asset>{};
    return std::optional<Asset>{made(id)};
  }
  // An unknown ID is an error here, while asset() answers it with an empty optional. The message
  // matters: it turns up in the silent reply expected when one whoosh is missing.
  Result<Asset, ServiceError> built_in_asset(const std::string& id) const override {
    if (!sounds.contains(id)) return unexpected(ServiceError::create(ServiceErrorCode::notFound, "No such sound."));
    return made(id);
  }
  // Gives the same path for whatever asset is asked about, without checking that the file exists,
  // so a test can take the file away to make the sounds unplayable.
  std::optional<fs::path> playable_url(const Asset&) const override { return file; }
  Result<AssetPlacement, ServiceError> use_(const std::string& id, const project_folder::ProjectFolder&,
                                            const std::string&, const std::optional<std::string>&) const override {
    if (placement_error) return unexpected(*placement_error);
    AssetPlacement placement;
    placement.asset = made(id);
    // at() throws for an ID the map lacks, so a missing sound has to be caught by a lookup before
    // placement. With without_media set the placement succeeds but carries no item.
    if (!without_media) placement.media = sounds.at(id);
    return placement;
  }
  std::vector<ProviderResults> search_providers(const ProviderQuery&, const std::vector<std::string>&) const override {
    return {};
  }
  Result<Asset, ServiceError> fetch(const std::string& id) const override { return made(id); }
  Result<std::optional<ImportScanReport>, ServiceError> rescan_shared_library() const override {
    return std::optional<ImportScanReport>{};
  }

 private:
  // substr(8) drops the "builtin:" prefix, so "builtin:card-whoosh-in" is created under
  // "card-whoosh-in". An ID shorter than eight characters would throw, so sounds must be keyed by
  // full asset IDs.
  static Asset made(const std::string& id) { return Asset::create("builtin", id.substr(8), AssetKind::sfx, id); }
};

MediaItem whoosh(std::string id, std::string path) {
  MediaItem item = MediaItem::with_id(std::move(id), std::move(path), MediaKind::audio, MediaRole::sfx);
  item.hasAudio = true;
  item.duration = sec(1.5);
  return item;
}

std::shared_ptr<FakeLibrary> both_sounds() {
  auto library = std::make_shared<FakeLibrary>();
  library->sounds[section_card_sounds::in_asset_id()] = whoosh("med_in", "assets/sfx/in.wav");
  library->sounds[section_card_sounds::out_asset_id()] = whoosh("med_out", "assets/sfx/out.wav");
  return library;
}

Marker section(std::string id, double time, std::string name) {
  Marker m = marker(std::move(id), time);
  m.kind = MarkerKind::section;
  m.name = std::move(name);
  return m;
}

class CardsTest : public EngineFixture {
 protected:
  // A screen recording cut at 10 s with section markers "One" at 5 s and "Two" at 12 s.
  static Project story() {
    Project p = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 10), media_clip("b", 10, 20)})});
    p.media[0].hasVideo = true;
    p.media[0].duration = sec(60);
    p.markers = {section("mk_one", 5, "One"), section("mk_two", 12, "Two")};
    return p;
  }
  void SetUp() override {
    EngineFixture::SetUp();
    open(true, story());
    library_ = both_sounds();
    library_->file = dir_ / "whoosh.wav";
    // The temporary stream closes at the end of the statement, so the file is on disk before a
    // request looks for it. Its few bytes are enough because nothing here plays it.
    std::ofstream(library_->file) << "RIFF";
    service_->set_sound_library(library_);
  }
  // For replies expected to succeed. A refusal is plain text such as "notFound: ...", which fails
  // the parse check here and shows the text, so the refusal tests call reply directly.
  Json answer(std::string_view body) {
    const std::string text = reply(ServiceOperation::cards, body);
    auto parsed = parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed ? *parsed : Json();
  }
  std::shared_ptr<FakeLibrary> library_;
};

// Three requests to one project: a plan that leaves the revision alone, the same request applied,
// then an insert that finds both cards in place. The plan and the applied answer must list
// identical cards, though only the applied one has the two addMedia commands and the sound fields.
TEST_F(CardsTest, APlanShowsWhatApplyingDoesMinusTheSounds) {
  const std::int64_t before = revision();
  const Json plan = answer("{}");
  EXPECT_EQ(revision(), before);
  EXPECT_EQ(json_at(plan, "applied"), "<none>");
  EXPECT_EQ(json_at(plan, "commands"), R"j([{"addSectionCards":{}}])j");
  EXPECT_EQ(json_at(plan, "sounds"),
            R"j("a whoosh on each sweep, the built-in ones, on SFX (copied into the project when applied)")j");
  EXPECT_EQ(json_at(plan, "cards.0.number"), R"j("01")j");
  EXPECT_EQ(json_at(plan, "cards.1.title"), R"j("Two")j");
  EXPECT_EQ(json_at(plan, "cards.1.cut"), "<none>");
  EXPECT_EQ(json_at(plan, "kit"), "<none>");

  const Json applied = answer(R"j({"apply":true})j");
  EXPECT_EQ(revision(), before + 1);
  EXPECT_EQ(json_at(applied, "revision"), std::to_string(before));
  EXPECT_EQ(json_at(applied, "applied.label"), R"j("Add 2 section cards")j");
  EXPECT_EQ(json_at(applied, "cards"), json_at(plan, "cards"));
  EXPECT_EQ(json_at(applied, "commands.0.addMedia.item.id"), R"j("med_in")j");
  EXPECT_EQ(json_at(applied, "commands.1.addMedia.item.id"), R"j("med_out")j");
  EXPECT_EQ(json_at(applied, "commands.2.addSectionCards.soundIn"),
            R"j({"gainDB":-15.3,"mediaID":"med_in","offset":0})j");
  EXPECT_EQ(json_at(applied, "sounds"), R"j("a whoosh on each sweep, the built-in ones, on SFX")j");
  EXPECT_NE(project().media_item("med_out"), nullptr);

  // Every marker has its card now.
  const Json again = answer(R"j({"insert":true})j");
  // No card is new, so the library isn't consulted and no media is added. The insert mode still
  // goes into the command, but an existing card is reported without a cut.
  EXPECT_EQ(json_at(again, "sounds"), R"j("the cards there keep their sounds")j");
  EXPECT_EQ(json_at(again, "commands"), R"j([{"addSectionCards":{"mode":"insert"}}])j");
  EXPECT_NE(json_at(again, "cards.0.existingClipID"), "<none>");
  EXPECT_EQ(json_at(again, "cards.0.cut"), "<none>");
  EXPECT_EQ(json_at(again, "cards.1.title"), R"j("Two")j");
}

TEST_F(CardsTest, SoundsThatCantBeHadLeaveTheCardsSilent) {
  struct Case {
    std::string body;
    std::function<void()> arrange;
    std::string sounds;
  };
  // The lambdas reach library_ through the fixture when they are called, not when the table is
  // built, so each one alters the library the loop has just installed.
  const std::vector<Case> cases = {
      {R"j({"apply":true,"sounds":false})j", [] {}, R"j("no sounds (asked for none)")j"},
      {R"j({"apply":true})j",
       [&] { library_->placement_error = ServiceError::create(ServiceErrorCode::unavailable, "The disk is full."); },
       R"j("silent: The disk is full.")j"},
      {R"j({"apply":true})j", [&] { library_->without_media = true; },
       R"j("silent: builtin:card-whoosh-in isn't a sound.")j"},
      {R"j({"apply":true})j", [&] { library_->sounds.erase(section_card_sounds::out_asset_id()); },
       R"j("silent: The section card whooshes (builtin:card-whoosh-in, builtin:card-whoosh-out) couldn't be added, )j"
       R"j(so the cards are silent: No such sound.")j"},
  };
  for (const Case& c : cases) {
    // Each case needs a project without cards. On the one left by the case before, both markers
    // would have their cards and the reply would say they keep their sounds.
    open(true, story());
    library_ = both_sounds();
    service_->set_sound_library(library_);
    c.arrange();
    const std::int64_t before = revision();
    const Json applied = answer(c.body);
    EXPECT_EQ(json_at(applied, "sounds"), c.sounds) << c.body;
    // One missing whoosh silences both: no addMedia is sent for the sound that could be had. The
    // edit still commits, moving the revision by one.
    EXPECT_EQ(json_at(applied, "commands"), R"j([{"addSectionCards":{}}])j");
    EXPECT_EQ(revision(), before + 1);
  }
}

TEST_F(CardsTest, InsertingCutsInThePauseAndLabelsCount) {
  const Json plan = answer(R"j({"insert":true,"markers":["mk_two"],"kicker":"Part"})j");
  // "Two" is the second section in the project but gets 01, so numbering runs over the markers
  // asked for.
  EXPECT_EQ(json_at(plan, "cards.0.number"), R"j("01")j");
  EXPECT_EQ(json_at(plan, "cards.0.cut"), "12");  // no speech: the marker's own time, so no cuts map
  EXPECT_EQ(json_at(plan, "commands"),
            R"j([{"addSectionCards":{"kicker":"Part","markerIDs":["mk_two"],"mode":"insert"}}])j");
  const Json applied = answer(R"j({"insert":true,"markers":["mk_two"],"apply":true,"author":"ana"})j");
  EXPECT_EQ(json_at(applied, "applied.label"), R"j("Add 1 section card")j");
  EXPECT_EQ(json_at(applied, "applied.author"), R"j("agent:ana")j");
}

// With no token resolving, each entry ends in the fallback wording, which pins the order of the
// rows and the way token references are written. The name and version appear together as "Studio
// v3".
TEST_F(CardsTest, TheKitSentenceNamesEachCardToken) {
  Project p = story();
  KitRef link;
  link.id = "kit_studio";
  link.name = "Studio";
  link.version = 3;
  link.path = ".kit/kit_studio/3";  // never pinned here, so no token resolves
  p.metadata[std::string(kKitMetadataKey)] = link.metadata_value();
  open(true, p);
  EXPECT_EQ(
      json_at(answer("{}"), "kit"),
      R"j("New cards follow the kit Studio v3: accent {brand.accent} the card's own, band2 {brand.accentBright} )j"
      R"j(the card's own, band3 {brand.accentDeep} the card's own, background {brand.background} the card's own, )j"
      R"j(font {type.heading} the card's own. A card already there keeps its own.")j");
}

TEST_F(CardsTest, Refusals) {
  struct Case {
    std::string body;
    std::string starts;
  };
  // The first four bodies fail while being decoded; the rest are refused later. In the last, the
  // sounds put two addMedia commands ahead of the card command, which is why the unknown track is
  // reported at command 3 of 3.
  const std::vector<Case> cases = {
      {"[]", "badRequest: "},
      {R"j({"insert":"yes"})j", "badRequest: insert"},
      {R"j({"markers":"mk_one"})j", "badRequest: markers"},
      {R"j({"duration":"soon"})j", "badRequest: duration"},
      {R"j({"markers":["mk_nope"]})j", "notFound: "},
      {R"j({"expectedRevision":0})j", "staleRevision: "},
      {R"j({"track":"nowhere","apply":true})j", "invalid: Invalid edit: command 3 of 3: Not found: track nowhere"},
  };
  const std::int64_t before = revision();
  for (const Case& c : cases) {
    const std::string got = reply(ServiceOperation::cards, c.body);
    EXPECT_EQ(got.substr(0, c.starts.size()), c.starts) << c.body << " -> " << got;
  }
  Project bare = story();
  bare.markers.clear();
  open(true, bare);
  // With no section markers the request is refused. A successful answer would be a JSON object
  // starting with "{", so the first letter is enough to tell them apart.
  EXPECT_EQ(reply(ServiceOperation::cards, "{}").substr(0, 1), "i") << reply(ServiceOperation::cards, "{}");
  EXPECT_EQ(revision(), before);
}

TEST(SectionCardSounds, PreparedForTheProjectsSpeechAndMedia) {
  const SectionCardSoundsResolved resolved{
      {"med_in", -15.3, Time{0}},
      {"med_out", -16.3, Time{0}},
      {whoosh("med_in", "assets/sfx/in.wav"), whoosh("med_out", "assets/sfx/out.wav")},
      -20.0};
  struct Case {
    double speech;
    std::vector<MediaItem> held;
    std::string expected;
  };
  // The gains move with the project's speech loudness, measured from the resolved -20. At -18 the
  // shift is +2, so -15.3 becomes -13.3. At -20.03 the shift of -0.03 gives -15.33, which rounds
  // back to -15.3. The last case holds one item with the same path and one with the same ID: both
  // are reused, so nothing follows the plus sign.
  const std::vector<Case> cases = {
      {-20.03, {}, "med_in -15.3 med_out -16.3 + med_in med_out"},
      {-18, {}, "med_in -13.3 med_out -14.3 + med_in med_out"},
      {-20,
       {whoosh("med_mine", "assets/sfx/in.wav"), whoosh("med_out", "elsewhere.wav")},
       "med_mine -15.3 med_out -16.3 +"},
  };
  for (const Case& c : cases) {
    Project p = timeline({});
    p.settings.speechLoudness = c.speech;
    for (const MediaItem& item : c.held) p.media.push_back(item);
    const PreparedCardSounds prepared = section_card_sounds::prepared(resolved, p);
    std::string got = fmt::format("{} {} {} {} +", prepared.soundIn.mediaID, prepared.soundIn.gainDB.value_or(0),
                                  prepared.soundOut.mediaID, prepared.soundOut.gainDB.value_or(0));
    // std::get throws if a command is of another kind, so this also checks that the list holds
    // nothing but addMedia.
    for (const EditCommand& command : prepared.addMedia) got += " " + std::get<AddMediaArgs>(command.value).item.id;
    EXPECT_EQ(got, c.expected) << c.speech;
  }
}

TEST(SectionCardSounds, AvailableWhenTheLibraryPlaysBothFromFiles) {
  auto library = both_sounds();
  library->file = fs::temp_directory_path() / "corvelin-cards-whoosh.wav";
  std::ofstream(library->file) << "RIFF";
  EXPECT_TRUE(section_card_sounds::available(*library));
  // Without the files the built-in sounds folder decides.
  fs::remove(library->file);
  // Whether the built-in folder exists depends on the machine running the test, so the expectation
  // asks the provider instead of fixing true or false. Emptying the library below must lead to the
  // same fallback.
  EXPECT_EQ(section_card_sounds::available(*library), BuiltInSoundsProvider::folder().has_value());
  library->sounds.clear();
  EXPECT_EQ(section_card_sounds::available(*library), BuiltInSoundsProvider::folder().has_value());
}

}  // namespace cards_ops_test
}  // namespace corvelin
