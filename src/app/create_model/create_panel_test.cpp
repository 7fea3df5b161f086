/*
 * Follows the Create panel from opening to landing: what each origin fills in, how the prompt and
 * request are worded, which actions drop a quote, what is said about returned takes, and what the
 * landing edit does to a project. No generation is run; stages, quotes and results are put in by
 * hand. Landings are checked by applying the batch to a copy of the project, because land_step()
 * itself changes nothing.
 */
#include "app/create_model/create_panel.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/ops/visuals/generation_proposal.h"
#include "core/commands/edit_command.h"
#include "core/dispatch/dispatch.h"
#include "core/editing/edit_context.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::create {
namespace {

using namespace test_timeline;
using library_tabs::generate::Take;

MediaItem still_item(std::string id) {
  return MediaItem::with_id(id, "/media/" + id + ".png", MediaKind::image, MediaRole::broll);
}

// "bg" holds a title and a movie on the Background track, "top" a movie and a still on another; "took" plays a
// generated take.
Project panel_project() {
  Project p = timeline({
      video("v0", "Background", RippleMode::follow, {text_clip("title", 0, 2), media_clip("bg-movie", 2, 2)}),
      video("v1", "Overlay", RippleMode::follow,
            {media_clip("top-movie", 0, 3), media_clip("top-still", 3, 1, "med_still"),
             named(media_clip("named", 5, 1, "med_still"), "Lake"),
             media_clip("took", 8, 2, placement::media_id("fal:t1"))}),
  });
  // These items tell for_clip() that the clips play stills. Without them the kind would follow the
  // track, and the clips on Overlay would count as movies.
  p.media.push_back(still_item("med_still"));
  p.media.push_back(still_item(placement::media_id("fal:t1")));
  return p;
}

transcript::Words said_words(std::vector<std::pair<double, std::string>> said) {
  transcript::Words words;
  for (auto& [at, text] : said) {
    transcript::Word word;
    word.text = std::make_shared<const std::string>(text);
    // The start decides whether a word lies under a clip; the end is filled in for completeness,
    // 0.4 seconds later.
    word.start = sec(at);
    word.end = sec(at + 0.4);
    words.words.push_back(word);
  }
  return words;
}

Take made_take(std::string id, std::string group, std::map<std::string, std::string> remote = {}) {
  Take t;
  t.asset.id = std::move(id);
  t.asset.kind = AssetKind::image;
  t.asset.remote = std::move(remote);
  // Written after the map is moved in, so the group argument wins over a "group" entry passed in
  // remote.
  t.asset.remote["group"] = std::move(group);
  return t;
}

// The same values on each call, so stages holding this quote can be compared for equality. The
// total appears as "$0.13" in the dump line.
GenerationQuote priced() {
  GenerationQuote q;
  q.id = "quote-0000abcd";
  q.total = 0.13;
  return q;
}

TEST(CreatePanelOpening, AClipsTrackAndContentChooseWhereAndWhat) {
  const Project project = panel_project();
  // Each clip picks up the words that start inside it: "title" runs from 0 to 2 and gets the first
  // two, "bg-movie" from 2 to 4 gets "lake", and "top-movie" from 0 to 3 gets all three. No word
  // starts under the clips from 3 on.
  const transcript::Words words = said_words({{0.5, "over"}, {0.9, "the"}, {2.5, "lake"}});
  // The take's id matches the media that "took" plays, so this clip's prompt comes from the
  // generation's summary and needs no words.
  const std::vector<Generation> made = {Generation{"gen-1", "a misty lake", "", {made_take("fal:t1", "gen-1")}}};
  const struct {
    const char* clip;
    bool broll;
    AssetKind kind;
    std::int64_t count;
    std::string prompt;
  } cases[] = {
      {"title", false, AssetKind::image, 4, "over the"},  // text on Background: by placement
      {"bg-movie", false, AssetKind::video, 2, "lake"},   // a movie on Background
      {"top-movie", true, AssetKind::video, 2, "over the lake"},
      {"top-still", true, AssetKind::image, 4, ""},         // a still anywhere makes pictures
      {"named", true, AssetKind::image, 4, "Lake"},         // no words under it: its name
      {"took", true, AssetKind::image, 4, "a misty lake"},  // its generation's prompt first
  };
  for (const auto& c : cases) {
    // A new panel for each case, so a kind or prompt left from the clip before cannot make a case
    // pass.
    CreatePanel panel;
    ASSERT_TRUE(panel.for_clip(project, words, c.clip, made)) << c.clip;
    EXPECT_TRUE(panel.open);
    EXPECT_EQ(panel.origin, (Origin{Origin::Clip{c.clip}})) << c.clip;
    EXPECT_EQ(panel.broll, c.broll) << c.clip;
    EXPECT_EQ(panel.kind, c.kind) << c.clip;
    EXPECT_EQ(panel.count, c.count) << c.clip;
    EXPECT_EQ(panel.prompt, c.prompt) << c.clip;
    EXPECT_TRUE(panel.has_span);
    EXPECT_EQ(panel.start, project.clip(c.clip)->start);
  }
  CreatePanel panel;
  // An unknown clip must leave the panel closed and unchanged. The same panel is used again below,
  // where its count of openings shows that this attempt did not add one.
  EXPECT_FALSE(panel.for_clip(project, words, "gone", made));
  EXPECT_FALSE(panel.open);

  // A behind-the-room depth counts as the background wherever the clip lies.
  Project deep = project;
  // The clip stays on the Overlay track and just its depth changes, so the result must come from
  // the depth and not from the track's name.
  deep.videoTracks[1].clips[0].depth = Depth::background;
  ASSERT_TRUE(panel.for_clip(deep, words, "top-movie", made));
  EXPECT_FALSE(panel.broll);
  // One opening after two calls: the refused one for "gone" returned before opened() was reached.
  EXPECT_EQ(panel.opens, 1);
}

TEST(CreatePanelOpening, ARegenerationKeepsTheModelFieldEmptyForTheDefault) {
  const Project project = panel_project();
  // The pairs are the model recorded with the take and the text expected in the field. The default
  // for images leaves the field empty, another model is written out, and no record also leaves it
  // empty.
  for (const auto& [used, field] : std::vector<std::pair<std::string, std::string>>{
           {"fal-ai/flux/dev", ""}, {"fal-ai/flux-pro/v1.1", "fal-ai/flux-pro/v1.1"}, {"", ""}}) {
    std::map<std::string, std::string> remote;
    // Empty text means that the take has no "model" entry at all, which is the case regenerate()
    // must cope with.
    if (!used.empty()) remote["model"] = used;
    const std::vector<Generation> made = {Generation{"gen-1", "a lake", "", {made_take("fal:t1", "gen-1", remote)}}};
    CreatePanel panel;
    ASSERT_TRUE(panel.regenerate(project, {}, "took", made));
    EXPECT_EQ(panel.origin, (Origin{Origin::Regenerate{"took"}}));
    EXPECT_EQ(panel.model, field) << used;
    EXPECT_EQ(panel.prompt, "a lake");
  }
  CreatePanel panel;
  // The refusal of for_clip() is passed on, so a missing clip does not open the panel as a
  // regeneration either.
  EXPECT_FALSE(panel.regenerate(project, {}, "gone", {}));
}

TEST(CreatePanelOpening, AProposalsTakesStayWithinTheKindsLimits) {
  // The limits are 8 images and 4 clips, with 1 as the least. The smallest 64-bit number must come
  // out as 1 too, and an absent number gives the kind's own default of 4 or 2.
  const struct {
    GenerationKind kind;
    std::optional<std::int64_t> variations;
    std::int64_t count;
  } cases[] = {
      {GenerationKind::image, 20, 8},
      {GenerationKind::image, 0, 1},
      {GenerationKind::image, std::nullopt, 4},
      {GenerationKind::video, 9, 4},
      {GenerationKind::video, std::numeric_limits<std::int64_t>::min(), 1},
      {GenerationKind::video, std::nullopt, 2},
  };
  for (const auto& c : cases) {
    GenerationProposal proposal;
    proposal.kind = c.kind;
    proposal.variations = c.variations;
    proposal.prompt = "a lake";
    proposal.author = "agent:Ada";
    // A background opens with images by default, so the video rows also show that the proposal's
    // own kind outranks its place.
    proposal.as = GenerationPlacement::background;
    proposal.at = sec(3);
    proposal.model = "fal-ai/flux-pro/v1.1";
    CreatePanel panel;
    panel.for_proposal(proposal);
    // An absent number of variations is printed as -1 in a failure message.
    EXPECT_EQ(panel.count, c.count) << c.variations.value_or(-1);
    EXPECT_EQ(panel.kind, c.kind == GenerationKind::image ? AssetKind::image : AssetKind::video);
    EXPECT_FALSE(panel.broll);
    EXPECT_FALSE(panel.has_span);  // no duration: from its start on
    EXPECT_EQ(panel.model, "fal-ai/flux-pro/v1.1");
    // Without a duration the text names a start alone, "from 00:03.000", and no end.
    EXPECT_EQ(panel.what_and_where(), library_tabs::generate::count_words(c.count, panel.kind) +
                                          " as the background, in place of the room, from 00:03.000");
  }
}

TEST(CreatePanelOpening, TheCaptionSaysWhatThePanelIsFor) {
  // The proposal rows cover a name with the "agent:" prefix, a name without it, and the prefix
  // alone. A given reason ends the caption as written, with no period added.
  const struct {
    Origin origin;
    const char* caption;
  } cases[] = {
      {Origin{Origin::Range{}}, "For the selected span on the timeline."},
      {Origin{Origin::Clip{"c"}}, "For the selected clip."},
      {Origin{Origin::Line{}}, "B-roll for the selected words."},
      {Origin{Origin::Regenerate{"c"}}, "New takes for the selected clip: they join its alternates."},
      {Origin{Origin::Proposal{"agent:Ada", std::nullopt}}, "Proposed by Ada."},
      {Origin{Origin::Proposal{"Ada", "a cutaway for the demo"}}, "Proposed by Ada: a cutaway for the demo"},
      {Origin{Origin::Proposal{"agent:", std::nullopt}}, "Proposed by The agent."},
  };
  for (const auto& c : cases) EXPECT_EQ(caption(c.origin), c.caption);
}

TEST(CreatePanelPrompt, TheKitsTasteJoinsAfterClosingPunctuationWithOneSpace) {
  CreatePanel panel;
  // The second and third texts are the taste as read and as edited; sent_prompt() uses the edited
  // one.
  panel.kit_part = KitPart{"Studio v3", "warm light", "warm light", false};
  // A prompt without closing punctuation gets a period, and one that has it keeps its own mark.
  // Spaces after the mark are trimmed first, so "a lake?  " still counts as closed. A blank prompt
  // sends the taste by itself here, though request() refuses it.
  const struct {
    const char* prompt;
    const char* sent;
  } cases[] = {
      {"a lake", "a lake. warm light"},
      {"a lake.", "a lake. warm light"},
      {"a lake!", "a lake! warm light"},
      {"a lake?  ", "a lake? warm light"},
      {"   ", "warm light"},
  };
  for (const auto& c : cases) EXPECT_EQ(panel.sent_prompt(c.prompt), c.sent) << c.prompt;

  // Removing sets a flag and leaves the text, so the prompt goes out alone, yet still trimmed.
  panel.kit_part->removed = true;
  EXPECT_EQ(panel.sent_prompt(" a lake "), "a lake");
  panel.kit_part->removed = false;
  // A taste of spaces counts as none: no period and no trailing space may be added to the prompt.
  panel.kit_part->taste = "  ";
  EXPECT_EQ(panel.sent_prompt("a lake"), "a lake");
  panel.kit_part.reset();
  EXPECT_EQ(panel.sent_prompt(""), "");
}

TEST(CreatePanelPrompt, TheRequestCarriesKindCountAndTheTypedModel) {
  CreatePanel panel;
  // Opened as a background, which is why the request below asks for images.
  panel.opened(Origin{Origin::Range{}}, false, sec(1), true, sec(2), "");
  // Set after opened(), which clears the kit part.
  panel.kit_part = KitPart{"Studio v3", "warm light", "warm light", false};
  panel.count = 3;
  EXPECT_EQ(panel.request("   ").error(), "Say what to make first.");  // the taste alone is no prompt
  panel.model = "  fal-ai/flux-pro/v1.1 ";
  auto asked = panel.request("a lake");
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->kind, AssetKind::image);
  EXPECT_EQ(asked->prompt, "a lake. warm light");
  EXPECT_EQ(asked->variations, 3);
  EXPECT_EQ(asked->model, "fal-ai/flux-pro/v1.1");
  panel.model.clear();
  // The request leaves an empty model unset, while model_name() on the same panel names the
  // default. The two answers differ on purpose of use: one is sent, the other is a name to read.
  EXPECT_EQ(panel.request("a lake")->model, std::nullopt);
  EXPECT_EQ(panel.model_name(), "fal-ai/flux/dev");
  panel.model = "someone/own-model";
  EXPECT_EQ(panel.model_name(), "someone/own-model");
}

TEST(CreatePanelStages, OnlyAStandingQuoteIsSpentAndAnyChangeDropsIt) {
  CreatePanel panel;
  // Opened as B-roll, so the panel holds video with a count of 2. The "same kind" and "same place"
  // cases below rely on that.
  panel.opened(Origin{Origin::Range{}}, true, sec(0), true, sec(5), "a lake");
  EXPECT_EQ(panel.confirmed(), std::nullopt);  // nothing priced yet

  // Puts a quote straight into the stage, in place of the background step that would fetch a
  // price.
  const auto quoted = [&] { panel.stage = Stage{Stage::Quoted{priced()}}; };
  quoted();
  ASSERT_EQ(panel.confirmed(), priced());
  EXPECT_EQ(panel.stage, Stage{Stage::Making{priced()}});
  // The first call moved the stage to Making, so there is no standing quote left to hand out. The
  // stage also makes the panel busy, which is why it cannot be closed.
  EXPECT_EQ(panel.confirmed(), std::nullopt);  // a second press spends nothing
  EXPECT_TRUE(panel.busy());
  EXPECT_FALSE(panel.close());
  panel.declined();
  EXPECT_EQ(panel.stage, Stage{Stage::Done{"Nothing was spent."}});

  // Each change of what would be made drops the quote; choosing what is chosen already keeps it.
  const struct {
    const char* name;
    std::function<void(CreatePanel&)> change;
    bool drops;
  } cases[] = {
      {"same kind", [](CreatePanel& p) { p.choose_kind(AssetKind::video); }, false},
      {"same place", [](CreatePanel& p) { p.choose_broll(true); }, false},
      {"other kind", [](CreatePanel& p) { p.choose_kind(AssetKind::image); }, true},
      {"other place", [](CreatePanel& p) { p.choose_broll(false); }, true},
      {"fewer at 1",
       [](CreatePanel& p) {
         p.count = 1;
         p.step_count(-1);
       },
       true},
      {"more at the most",
       [](CreatePanel& p) {
         p.count = 4;
         p.step_count(1);
       },
       true},
      {"the same kit text", [](CreatePanel& p) { p.set_kit_text(" warm light "); }, false},
      {"a new kit text", [](CreatePanel& p) { p.set_kit_text("cold light"); }, true},
      {"kit part removed", [](CreatePanel& p) { p.set_kit_removed(true); }, true},
      {"kit part already on", [](CreatePanel& p) { p.set_kit_removed(false); }, false},
      {"closed", [](CreatePanel& p) { EXPECT_TRUE(p.close()); }, true},
  };
  for (const auto& c : cases) {
    // Reopening undoes what the case before changed, such as the kind or the place. The kit part
    // and the quote must follow it, since opened() clears both.
    panel.opened(Origin{Origin::Range{}}, true, sec(0), true, sec(5), "a lake");
    panel.kit_part = KitPart{"Studio v3", "warm light", "warm light", false};
    quoted();
    c.change(panel);
    EXPECT_EQ(panel.stage.is<Stage::Quoted>(), !c.drops) << c.name;
    // A dropped quote must lead back to Idle and not to some other stage, so another quote can be
    // asked for.
    EXPECT_TRUE(panel.stage.is<Stage::Quoted>() || panel.stage.is<Stage::Idle>()) << c.name;
  }
  // The steppers and the kind chips keep the count within the limits.
  panel.choose_kind(AssetKind::image);
  // 6 is fine for images but more than the 4 allowed for clips. Choosing video gives the default
  // of 2, not the nearest allowed number.
  panel.count = 6;
  panel.choose_kind(AssetKind::video);
  EXPECT_EQ(panel.count, 2);
  panel.count = 1;
  panel.step_count(-1);
  EXPECT_EQ(panel.count, 1);
  panel.choose_kind(AssetKind::image);
  panel.count = 8;
  panel.step_count(1);
  EXPECT_EQ(panel.count, 8);
  // A kit text without a kit part is ignored.
  panel.kit_part.reset();
  // With no kit part the edit must neither fail nor create one.
  panel.set_kit_text("cold light");
  EXPECT_EQ(panel.kit_part, std::nullopt);
}

TEST(CreatePanelStages, WhatCameBackIsSaidWithItsNotes) {
  const auto asset = [](std::string id) {
    Asset a;
    a.id = std::move(id);
    return a;
  };
  // The four rows are a failure, an empty result, one take and several takes. An empty result is
  // Done and not Failed, but like a failure it leaves nothing to land. Notes are joined to the
  // sentence in order.
  const struct {
    Result<GenerationResult, std::string> result;
    Stage stage;
    bool landing;
  } cases[] = {
      {unexpected(std::string("fal refused the key.")), Stage{Stage::Failed{"fal refused the key."}}, false},
      {GenerationResult{}, Stage{Stage::Done{"Nothing came back, so nothing was placed."}}, false},
      {GenerationResult{{asset("fal:1")}, {"One take was cancelled."}},
       Stage{Stage::Done{"1 take came back; placing it\u2026 One take was cancelled."}}, true},
      {GenerationResult{{asset("fal:1"), asset("fal:2"), asset("fal:3")}, {"Note one.", "Note two."}},
       Stage{Stage::Done{"3 takes came back; placing them as one clip\u2026 Note one. Note two."}}, true},
  };
  for (const auto& c : cases) {
    CreatePanel panel;
    // The answer to a generation arrives while the panel is in Making, so each case starts there.
    panel.stage = Stage{Stage::Making{priced()}};
    const std::vector<Asset> takes = panel.generated(c.result);
    EXPECT_EQ(panel.stage, c.stage);
    // One column serves both flags, because landing and came_back agree right after the answer
    // arrives.
    EXPECT_EQ(panel.landing, c.landing);
    EXPECT_EQ(panel.came_back, c.landing);
    // A failed result has no assets to count, so the expected number is chosen before the result
    // is read.
    EXPECT_EQ(takes.size(), c.result ? c.result->assets.size() : 0u);
  }
}

TEST(CreatePanelReadOuts, WhatAndWhereAndTheDumpLine) {
  CreatePanel panel;
  // Starts at 1 second and lasts 2, so the text must name 3 seconds as the end.
  panel.opened(Origin{Origin::Line{}}, true, sec(1), true, sec(2), "a lake");
  EXPECT_EQ(panel.what_and_where(), "2 clips as B-roll, in front of you, 00:01.000 to 00:03.000");
  panel.count = 1;
  EXPECT_EQ(panel.describe(), "create open from line broll video x1 at 00:01.000 idle kit-part none");
  panel.choose_kind(AssetKind::image);
  panel.choose_broll(false);
  // choose_kind() has just reset the count to 4, so it is set again to get the singular "1 image".
  panel.count = 1;
  // The text as read differs from the edited one and contains quote marks, so the dump must show
  // both texts and escape the marks. The part is also removed, which the dump must say without
  // dropping the texts.
  panel.kit_part = KitPart{"Studio v3", "warm \"soft\" light", "warm", true};
  panel.stage = Stage{Stage::Quoted{priced()}};
  EXPECT_EQ(panel.what_and_where(), "1 image as the background, in place of the room, 00:01.000 to 00:03.000");
  EXPECT_EQ(panel.describe(),
            "create open from line background image x1 at 00:01.000 quoted $0.13 kit-part \"warm \\\"soft\\\" "
            "light\" removed \"warm\"");
  panel.stage = Stage{Stage::Failed{"No key."}};
  EXPECT_NE(panel.describe().find(" failed (No key.) "), std::string::npos);
  EXPECT_EQ(library_tabs::generate::count_words(3, AssetKind::image), "3 images");
  EXPECT_EQ(library_tabs::generate::count_words(1, AssetKind::video), "1 clip");
}

TEST(CreatePanelWords, BetweenTwoTimesClippedAt400Characters) {
  // Words start at 0, 1, 2 and 3 seconds, so the span from 1 to 3 includes "beta" and "gamma" and
  // leaves out "delta", which starts right at its end.
  const transcript::Words words = said_words({{0, "alpha"}, {1, "beta"}, {2, "gamma"}, {3, "delta"}});
  EXPECT_EQ(words_between(words, 1, 3), "beta gamma");  // a word starting at the end is not under the span
  EXPECT_EQ(words_between(words, -5, 0.5), "alpha");
  // Either bound may be NaN, and both give empty text instead of words from an unbounded span.
  EXPECT_EQ(words_between(words, std::numeric_limits<double>::quiet_NaN(), 3), "");
  EXPECT_EQ(words_between(words, 0, std::numeric_limits<double>::quiet_NaN()), "");

  // 450 characters of nine-letter words: cut back at the last space within the first 400.
  std::string long_text;
  while (long_text.size() < 450) long_text += "ninechars ";
  long_text.resize(450);
  // The two leading spaces are trimmed before counting starts. Each word and its space take ten
  // characters, so spaces stand at offsets 9, 19 and so on up to 399. The last one within the
  // limit is the 400th character, and cutting in front of it leaves 399.
  const std::string cut = clipped("  " + long_text);
  EXPECT_EQ(cut.size(), 399u);
  EXPECT_EQ(cut, long_text.substr(0, 399));
}

TEST(CreatePanelKit, TheBrollTasteDropsListMarksAndMeasuredLines) {
  // The first row has both list marks, an empty line, a measured line and a doubled mark, and must
  // come out as one line with single spaces. The others leave nothing after the dropping and
  // stripping, which must give no taste instead of empty text.
  const struct {
    const char* section;
    std::optional<std::string> taste;
  } cases[] = {
      {"- warm light\n* soft focus\n\nMeasured: 3 cuts a minute\n  -- no faces", "warm light soft focus no faces"},
      {"Measured: only this", std::nullopt},
      {"-\n*", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    KitDirection direction;
    direction.set("B-roll", c.section);
    EXPECT_EQ(kit_taste(direction), c.taste) << c.section;
  }
}

// The commands of a batch applied to a copy, as the editor's commit would.
Project with_batch(const Project& project, const EditBatch& batch) {
  Project copy = project;
  EditContext context = EditContext::defaults();
  for (const EditCommand& command : batch.commands) {
    // Checked with EXPECT and not ASSERT, because a fatal GoogleTest assertion cannot be used in a
    // function that returns a value. The commands after a refused one are therefore still tried.
    auto result = editing::apply(command, copy, context);
    EXPECT_TRUE(result) << result.error().to_string();
  }
  return copy;
}

AssetPlacement take_use(std::string asset_id, MediaKind kind = MediaKind::image) {
  AssetPlacement use;
  use.asset.id = asset_id;
  use.asset.name = "Take";
  use.asset.kind = kind == MediaKind::image ? AssetKind::image : AssetKind::video;
  // The first four characters, "fal:", are cut off, so "fal:t1" gives the path
  // assets/image/t1.png. Ids passed here must be at least four characters long, or substr throws.
  use.media = MediaItem::with_id(placement::media_id(asset_id), "assets/image/" + asset_id.substr(4) + ".png", kind,
                                 MediaRole::broll);
  use.media->hasVideo = true;
  return use;
}

TEST(CreatePanelLanding, TakesLandAsOneClipWithTheOthersAsAlternates) {
  const Project project = Project::standard("Talk");
  // Both places take the same route through land_step() and must differ in the label, not in how
  // the takes are grouped.
  for (const bool broll : {true, false}) {
    CreatePanel panel;
    panel.opened(Origin{Origin::Range{}}, broll, sec(1), true, sec(2), "a lake");
    // Two takes go in and one clip id comes out to be selected; the clip's list must then name
    // both takes in the order given.
    auto landed = panel.land_step({take_use("fal:t1"), take_use("fal:t2")}, project, 4);
    ASSERT_TRUE(landed) << landed.error();
    EXPECT_EQ(landed->batch.label, broll ? "Place B-roll" : "Place Background");
    EXPECT_EQ(landed->batch.expectedRevision, 4);
    EXPECT_EQ(landed->takes, 2u);
    // Checked before it is dereferenced below, as Landed may carry no clip to select.
    ASSERT_TRUE(landed->select);
    const Project after = with_batch(project, landed->batch);
    const Clip* clip = after.clip(*landed->select);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->alternates,
              (std::vector<std::string>{placement::media_id("fal:t1"), placement::media_id("fal:t2")}));
    EXPECT_EQ(clip->start, sec(1));
  }
  CreatePanel panel;
  EXPECT_EQ(panel.land_step({}, project, 4).error(), "Nothing came back to place.");
}

TEST(CreatePanelLanding, ARegenerationAddsTheNewTakesToTheClipAndShowsTheFirst) {
  Project project =
      timeline({video("v1", "B-roll", RippleMode::follow, {media_clip("lake", 1, 2, placement::media_id("fal:t1"))})});
  // The clip plays t1, so the project needs its media item as well; timeline() is given the clip
  // alone.
  project.media.push_back(*take_use("fal:t1").media);
  CreatePanel panel;
  // Passing no generations is fine: the panel still opens as a regeneration, with the model field
  // left empty.
  ASSERT_TRUE(panel.regenerate(project, {}, "lake", {}));

  // A clip without a list starts one with the file it plays.
  auto landed = panel.land_step({take_use("fal:t2"), take_use("fal:t3")}, project, 9);
  ASSERT_TRUE(landed) << landed.error();
  EXPECT_EQ(landed->batch.label, "Add Alternates");
  EXPECT_EQ(landed->select, "lake");
  Project after = with_batch(project, landed->batch);
  const Clip* clip = after.clip("lake");
  // The list begins with t1, which the clip was playing, followed by the two new takes. The clip
  // now plays t2, the first of the new ones.
  EXPECT_EQ(clip->alternates, (std::vector<std::string>{placement::media_id("fal:t1"), placement::media_id("fal:t2"),
                                                        placement::media_id("fal:t3")}));
  EXPECT_EQ(clip->content.as_media()->mediaID, placement::media_id("fal:t2"));

  // Takes the clip has already add nothing but still bring the first of them on show.
  landed = panel.land_step({take_use("fal:t1"), take_use("fal:t3")}, after, 10);
  ASSERT_TRUE(landed) << landed.error();
  const Project again = with_batch(after, landed->batch);
  EXPECT_EQ(again.media.size(), after.media.size());
  EXPECT_EQ(again.clip("lake")->alternates, clip->alternates);
  EXPECT_EQ(again.clip("lake")->content.as_media()->mediaID, placement::media_id("fal:t1"));

  // Uses without a media item bring nothing.
  AssetPlacement bare = take_use("fal:t4");
  // Without a media item the take yields no media id, so no first take is found and the landing is
  // refused instead of producing an empty edit.
  bare.media.reset();
  EXPECT_EQ(panel.land_step({bare}, after, 10).error(), "Nothing came back to place.");
  // A regenerated clip that vanished meanwhile gets a fresh clip instead.
  Project without = after;
  // The panel still has its Regenerate origin, but the lookup of the clip fails and the take is
  // placed as a new one. The label says B-roll because the regeneration was opened from a clip
  // that was not on the background.
  without.videoTracks[0].clips.clear();
  landed = panel.land_step({take_use("fal:t5")}, without, 11);
  ASSERT_TRUE(landed) << landed.error();
  EXPECT_EQ(landed->batch.label, "Place B-roll");
}

}  // namespace
}  // namespace corvelin::app::create
