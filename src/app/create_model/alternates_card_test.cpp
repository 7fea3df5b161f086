/*
 * Checks what the alternates card shows for a clip, the edit each action on it makes, which
 * selected clip the card is for, how a selection's link groups are collected, and the inbox that
 * proposals reach from other threads. The card tests start from card_project(), whose three clips
 * have a list of three takes, a list of one, and no list. Steps are judged by the label or refusal
 * they give; the two that wrap round are also applied to a copy, to see which media the clip then
 * plays.
 */
#include "app/create_model/alternates_card.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/create_model/link_groups.h"
#include "app/create_model/proposals.h"
#include "assets/library/placement.h"
#include "core/commands/edit_command.h"
#include "core/dispatch/dispatch.h"
#include "core/editing/edit_context.h"
#include "core/model/testing/test_timeline.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::app::create {
namespace {

using namespace test_timeline;
using library_tabs::generate::Generation;
using library_tabs::generate::Take;

// "pick" plays the second of three takes: a generated still, a still of the project's own and a movie;
// "single" has a list of one; "plain" has none.
Project card_project() {
  Clip pick = media_clip("pick", 0, 2, "med_own");
  // The order of this list fixes the expectations below: med_own stands second, so the badge reads
  // "2 of 3", Previous leads to the generated take and Next to med_a.
  pick.alternates = {placement::media_id("fal:t1"), "med_own", "med_a"};
  Clip single = media_clip("single", 3, 2, "med_a");
  single.alternates = {"med_a"};
  Project p = timeline({video("v1", "B-roll", RippleMode::follow, {pick, single, media_clip("plain", 6, 1)})});
  p.media[0].hasVideo = true;  // med_a, a movie
  // The id is derived from the asset id "fal:t1" by placement::media_id, so the generated take in
  // the tests and this media item can be matched.
  p.media.push_back(
      MediaItem::with_id(placement::media_id("fal:t1"), "assets/image/t1.png", MediaKind::image, MediaRole::broll));
  p.media.push_back(MediaItem::with_id("med_own", "stills/own.png", MediaKind::image, MediaRole::broll));
  return p;
}

TEST(AlternatesCard, TilesShowTheTakesPicturesElseAStillsOwnFile) {
  const Project project = card_project();
  testing_support::ScratchFolder folder{"alternates-card"};
  std::filesystem::create_directories(folder.path() / "stills");
  // The bytes are no real picture, as the card needs a file at this path and not its contents. The
  // stream is a temporary and closes at the end of the statement, so the file is complete before
  // the card is built.
  std::ofstream(folder.path() / "stills" / "own.png") << "png";
  Take made;
  // The take carries the plain asset id, while the clip's list holds the media id made from it;
  // the card has to bridge the two to find the preview.
  made.asset.id = "fal:t1";
  made.asset.summary = "a misty lake";
  made.picture = "/previews/t1.jpg";
  const std::vector<Generation> generations = {Generation{"gen-1", "a misty lake", "", {made}}};

  const std::optional<AlternatesCard> card = alternates_card(project, "pick", generations, folder.path());
  ASSERT_TRUE(card);
  // The count starts at one: med_own has index 1 in the list and is shown as 2.
  EXPECT_EQ(card->badge, "2 of 3");
  EXPECT_EQ(card->prompt, std::nullopt);  // the clip plays the project's own still, not the generated take
  // Tiles come in the order of the clip's list. The generated take uses its preview path, the
  // still its file under the project folder, and the movie has no picture and falls back to the
  // word "clip". The last field marks the take the clip is playing.
  EXPECT_EQ(card->tiles, (std::vector<AlternateTile>{
                             {placement::media_id("fal:t1"), std::filesystem::path("/previews/t1.jpg"), "image", false},
                             {"med_own", folder.path() / "stills" / "own.png", "image", true},
                             {"med_a", std::nullopt, "clip", false},
                         }));
  // Without the file on disk, or without the folder, the still shows its word.
  EXPECT_EQ(alternates_card(project, "pick", {}, std::nullopt)->tiles[1].picture, std::nullopt);

  // The generation's prompt comes with a clip playing one of its takes.
  Project on_take = project;
  // Just the content changes and the list stays, so the clip now plays a take of gen-1 and the
  // card can find its prompt.
  on_take.videoTracks[0].clips[0].content = ClipContent::media(placement::media_id("fal:t1"));
  EXPECT_EQ(alternates_card(on_take, "pick", generations, std::nullopt)->prompt, "a misty lake");

  // A clip without alternates gives no card at all, just like an id the project does not have,
  // rather than a card with no tiles.
  EXPECT_EQ(alternates_card(project, "plain", generations, std::nullopt), std::nullopt);
  EXPECT_EQ(alternates_card(project, "gone", generations, std::nullopt), std::nullopt);
}

// The media the clip plays once the batch is applied.
std::string shown_after_step(const Project& project, const EditBatch& batch) {
  Project copy = project;
  // One context serves the whole batch, and each command meets the project as the commands before
  // it left it.
  EditContext context = EditContext::defaults();
  for (const EditCommand& command : batch.commands) {
    // A refused command returns its error text in place of a media id, so the comparison in the
    // test fails with the reason in its output.
    if (auto applied = editing::apply(command, copy, context); !applied) return applied.error().to_string();
  }
  // The clip id is fixed and neither pointer is checked, so the batch must leave "pick" in place
  // and playing media.
  return copy.clip("pick")->content.as_media()->mediaID;
}

TEST(AlternatesCard, EachActionIsOneEditOrSaysWhyNot) {
  const Project project = card_project();
  // In a list of one, stepping either way lands on the take already playing, so it gets the same
  // refusal as Show with the current take. Accept and Drop give steps with labels of their own.
  const struct {
    const char* clip;
    AlternateAction action;
    std::string label;  // or the refusal
  } cases[] = {
      {"pick", {AlternateAction::Next{}}, "Swap Alternate"},
      {"pick", {AlternateAction::Previous{}}, "Swap Alternate"},
      {"pick", {AlternateAction::Show{"med_a"}}, "Swap Alternate"},
      {"pick", {AlternateAction::Show{"med_own"}}, "That take is on show already."},
      {"single", {AlternateAction::Next{}}, "That take is on show already."},
      {"single", {AlternateAction::Previous{}}, "That take is on show already."},
      {"pick", {AlternateAction::Accept{}}, "Accept Alternate"},
      {"pick", {AlternateAction::Drop{}}, "Drop Alternates"},
  };
  for (const auto& c : cases) {
    auto step = alternates_step(project, c.clip, c.action, 12);
    // Success and refusal are folded into one string, so a single table column can hold either
    // outcome.
    const std::string got = step ? step->label : step.error();
    EXPECT_EQ(got, c.label) << c.clip << " " << c.action.value.index();
    if (step) {
      // The revision passed to alternates_step has to come back unchanged in the batch.
      EXPECT_EQ(step->expectedRevision, 12);
    }
  }
  EXPECT_FALSE(alternates_step(project, "gone", {AlternateAction::Next{}}, 12));

  // Stepping wraps round the list: from the first take back to the last.
  Project first = project;
  // With the first take playing, index 0, Previous has nothing before it and must go to index 2,
  // med_a. The second half does the reverse: Next from index 2 comes back to index 0.
  first.videoTracks[0].clips[0].content = ClipContent::media(placement::media_id("fal:t1"));
  const auto back = alternates_step(first, "pick", {AlternateAction::Previous{}}, 1);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(shown_after_step(first, *back), "med_a");
  Project last = project;
  last.videoTracks[0].clips[0].content = ClipContent::media("med_a");
  const auto on = alternates_step(last, "pick", {AlternateAction::Next{}}, 1);
  ASSERT_TRUE(on) << on.error();
  EXPECT_EQ(shown_after_step(last, *on), placement::media_id("fal:t1"));
}

TEST(AlternatesCard, TheSelectionsClipIsTheFocusedOneElseTheOnlyOne) {
  const Project project = card_project();
  // A clip counts as a candidate when the project has it and it has alternates, so "plain" and
  // "gone" drop out. In the first case that leaves "pick" alone, and no focus is needed. With two
  // candidates the focus decides, provided it is on one of them.
  const struct {
    std::set<std::string> selected;
    std::optional<std::string> focused;
    std::optional<std::string> chosen;
  } cases[] = {
      {{"pick", "plain"}, std::nullopt, "pick"},
      {{"pick", "single"}, "single", "single"},
      {{"pick", "single"}, "plain", std::nullopt},  // two candidates and the focus on neither
      {{"pick", "single"}, std::nullopt, std::nullopt},
      {{"plain", "gone"}, "plain", std::nullopt},
      {{}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(selected_proposal(project, c.selected, c.focused), c.chosen) << c.selected.size();
  }
}

TEST(SelectionLinkGroups, UngroupedClipsShareOneAbsentGroup) {
  Project project = timeline({video("v1", "Screen", RippleMode::cut,
                                    {linked(media_clip("a", 0, 1), "g1"), linked(media_clip("b", 1, 1), "g1"),
                                     media_clip("c", 2, 1), media_clip("d", 3, 1)})});
  using Groups = std::set<std::optional<std::string>>;
  // The absent value stands for every ungrouped clip together: "c" and "d" give one entry, not
  // two. An id the project lacks adds nothing, so "gone" alone gives an empty set and not a set
  // holding the absent value.
  EXPECT_EQ(link_groups(project, {"a", "b"}), (Groups{"g1"}));
  EXPECT_EQ(link_groups(project, {"a", "c"}), (Groups{std::nullopt, "g1"}));
  EXPECT_EQ(link_groups(project, {"c", "d", "gone"}), (Groups{std::nullopt}));
  EXPECT_EQ(link_groups(project, {"gone"}), Groups{});
}

TEST(ProposalInbox, ProposalsFromOtherThreadsKeepTheirArrivalOrder) {
  auto inbox = std::make_shared<Proposals>();
  const auto hook = proposal_hook(inbox);
  const auto proposal = [](std::string prompt) {
    GenerationProposal p;
    p.prompt = std::move(prompt);
    return p;
  };
  // The first thread is joined before the second starts, which fixes the arrival order and makes
  // the expected order certain. The threads do not compete; what is checked is that proposals
  // handed over elsewhere can be read here.
  std::thread([&] { hook(proposal("first")); }).join();
  std::thread([&] { hook(proposal("second")); }).join();
  const std::vector<GenerationProposal> taken = take_all(*inbox);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].prompt, "first");
  EXPECT_EQ(taken[1].prompt, "second");
  // Taking also empties the inbox, so the same proposal is not handed out twice.
  EXPECT_TRUE(take_all(*inbox).empty());
}

}  // namespace
}  // namespace corvelin::app::create
