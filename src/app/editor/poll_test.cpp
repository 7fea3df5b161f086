/*
 * Checks what the editor's repeating poll does to the editor's state, with a headless editor and a
 * clock that moves when a test advances it. A test starts the editor, puts something in its state,
 * advances the clock to just before or onto a poll, and reads the state back. Proposals and the
 * link to copy sit behind locks of their own, so the code here holds the lock while it touches
 * them. The timings build on a poll every 50 ms counted from the start, so an extra advance in a
 * test shifts the checks after it.
 */
#include "app/editor/poll.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/cloud_link_view/cloud_actions.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/headless_editor.h"
#include "ui/text_input/clipboard.h"

namespace corvelin::app::editor {
namespace {

using namespace std::chrono_literals;
using testing::HeadlessEditor;

// Appends in the order given, so the last id counts as the newest. The id travels as the prompt,
// which is what waiting and opened_on read back.
void propose(HeadlessEditor& h, std::vector<std::string> ids) {
  h.with([&](Editor& e) {
    std::lock_guard hold(e.creating.ui.proposals->lock);
    for (auto& id : ids) {
      GenerationProposal proposal;
      proposal.prompt = std::move(id);
      e.creating.ui.proposals->waiting.push_back(std::move(proposal));
    }
  });
}

// Copies the prompts out under the lock, oldest first, so a test compares a snapshot and not the
// live queue.
std::vector<std::string> waiting(HeadlessEditor& h) {
  return h.with([](Editor& e) {
    std::lock_guard hold(e.creating.ui.proposals->lock);
    std::vector<std::string> ids;
    for (const auto& p : e.creating.ui.proposals->waiting) ids.push_back(p.prompt);
    return ids;
  });
}

// Gives nothing both for a closed panel and for one opened by something other than a proposal, so
// a matching prompt proves the poll opened it.
std::optional<std::string> opened_on(HeadlessEditor& h) {
  return h.with([](Editor& e) -> std::optional<std::string> {
    const create::CreatePanel& panel = e.creating.ui.panel;
    if (!panel.open || !panel.origin.is<create::Origin::Proposal>()) return std::nullopt;
    return panel.prompt;
  });
}

TEST(EditorPoll, RunsEveryFiftyMillisecondsUntilTheEditorIsReleased) {
  HeadlessEditor h;
  h.start();
  propose(h, {"first"});
  // One millisecond short of the first poll: the proposal has to be untouched here and taken by
  // the 1 ms that follows.
  h.advance(49ms);
  EXPECT_EQ(waiting(h), std::vector<std::string>{"first"});
  h.advance(1ms);
  EXPECT_TRUE(waiting(h).empty());
  EXPECT_EQ(opened_on(h), "first");
  // The panel is still open on the first proposal but isn't making anything, so the second one may
  // replace it.
  propose(h, {"second"});
  h.advance(50ms);
  EXPECT_EQ(opened_on(h), "second");

  EXPECT_EQ(h.test_app().dispatcher->delayed_count(), 2u);  // the poll task's and the 250 ms task's next waits
  h.release();
  h.advance(50ms);
  EXPECT_EQ(h.test_app().dispatcher->delayed_count(), 1u);  // the poll woke, found no editor, and ended
  // With the 50 ms above this makes 250 ms since the release, enough for a 250 ms wait that was
  // pending then to run out.
  h.advance(200ms);
  EXPECT_EQ(h.test_app().dispatcher->delayed_count(), 0u);  // and so did the other
}

TEST(EditorPoll, OnlyTheNewestProposalCountsAndWaitsWhileThePanelIsBusy) {
  HeadlessEditor h;
  h.start();
  // A panel in the Making stage is busy, so a poll has to leave the newest proposal in the queue
  // instead of opening it.
  h.with([](Editor& e) { e.creating.ui.panel.stage = create::Stage{create::Stage::Making{}}; });
  propose(h, {"older", "newest"});
  h.advance(50ms);
  EXPECT_EQ(waiting(h), std::vector<std::string>{"newest"});  // the older one is gone
  EXPECT_EQ(opened_on(h), std::nullopt);

  // With a project open the timeline says why, again at every poll while the panel stays busy.
  h.with([](Editor& e) {
    auto project = std::make_unique<OpenProject>();
    project->opening = 1;
    e.state.value = State::Open{std::move(project)};
  });
  h.advance(50ms);
  const auto said = [&] {
    return h.with([](Editor& e) {
      // No notice reads as an empty string, so a missing one fails the comparison instead of
      // reading an empty optional.
      return e.state.open_project()->timeline.notice ? e.state.open_project()->timeline.notice->text : std::string();
    });
  };
  EXPECT_EQ(said(), "An agent proposed something to make; it waits until this one is done.");
  // A proposal arriving meanwhile is newer than the one put back.
  propose(h, {"arrived"});
  h.advance(50ms);
  EXPECT_EQ(waiting(h), std::vector<std::string>{"arrived"});

  // Done is a finished stage, so the panel counts as free again and the next poll may open what
  // waited.
  h.with([](Editor& e) {
    e.creating.ui.panel.stage = create::Stage{create::Stage::Done{"Nothing was spent."}};
    e.state.value = State::Start{};
  });
  h.advance(50ms);
  EXPECT_EQ(opened_on(h), "arrived");
  EXPECT_TRUE(waiting(h).empty());
}

TEST(EditorPoll, ALinkReadyToCopyIsTakenOnce) {
  // Shared with the view, so the test can read what the poll copied.
  auto clipboard = std::make_shared<ui::MemoryClipboard>();
  cloud_link_view::set_cloud_clipboard(clipboard);
  HeadlessEditor h;
  h.start();
  h.with([](Editor& e) {
    std::lock_guard hold(e.cloud_link.ui.handoff->lock);
    e.cloud_link.ui.handoff->text = "https://example.org/v/1";
  });
  h.advance(50ms);
  h.with([](Editor& e) {
    EXPECT_EQ(e.cloud_link.ui.copied, "https://example.org/v/1");
    // The poll empties the handoff when it takes the link, so the next poll has nothing to copy a
    // second time.
    EXPECT_FALSE(e.cloud_link.ui.handoff->text.has_value());
  });
  EXPECT_EQ(clipboard->text(), "https://example.org/v/1");
  // The clipboard was set through a free function and not on this editor, so it is taken back
  // before the test ends.
  cloud_link_view::set_cloud_clipboard(nullptr);
}

TEST(EditorPoll, TheWorkListIsReadAgainAtMostEveryHalfSecondAndAtOnceForAnotherProject) {
  HeadlessEditor h;
  h.start();
  // Puts in a new project under the given number, and opens the popover so that a poll closing it
  // can be seen.
  const auto open = [&](std::uint64_t opening) {
    h.with([&](Editor& e) {
      auto project = std::make_unique<OpenProject>();
      project->opening = opening;
      e.state.value = State::Open{std::move(project)};
      e.background.popover_open = true;
    });
  };
  const auto read_at_start = [&] { return h.with([](Editor& e) { return e.background_work.mattes.has_value(); }); };
  open(1);
  h.advance(50ms);
  EXPECT_TRUE(read_at_start());
  EXPECT_FALSE(h.with([](Editor& e) { return e.background.popover_open; }));  // closed for the new project

  // Dropping the reading shows when the next one is taken.
  h.with([](Editor& e) { e.background_work.mattes.reset(); });
  // The first reading came at 50 ms. The clock now goes to 450 ms, 400 ms later, so no poll on the
  // way may read again.
  h.advance(400ms);
  EXPECT_FALSE(read_at_start());
  h.advance(150ms);  // 500 ms after the first reading's poll
  EXPECT_TRUE(read_at_start());

  h.with([](Editor& e) { e.background_work.mattes.reset(); });
  // The last reading was at 550 ms and the next poll is at 650 ms, well inside the half second.
  // The changed opening number alone explains a new reading.
  open(2);
  h.advance(50ms);
  EXPECT_TRUE(read_at_start());

  h.with([](Editor& e) { e.state.value = State::Start{}; });
  h.advance(50ms);
  EXPECT_FALSE(read_at_start());  // no project, nothing kept
}

TEST(EditorPoll, TheTimelinesNoticeGoesAtTheFirstPollFiveSecondsOn) {
  HeadlessEditor h;
  h.start();
  // Stamped from the dispatcher's clock, the one the test advances, so the notice's age follows
  // the advances below.
  const auto said_at = h.test_app().dispatcher->now();
  h.with([&](Editor& e) {
    auto project = std::make_unique<OpenProject>();
    project->timeline.say("Nothing to split at the playhead.", said_at);
    e.state.value = State::Open{std::move(project)};
  });
  const auto shown = [&] {
    return h.with([](Editor& e) { return e.state.open_project()->timeline.notice.has_value(); });
  };
  // At the 4950 ms poll the notice is still 50 ms too young to go; the next poll, at 5000 ms,
  // removes it.
  h.advance(4950ms);
  EXPECT_TRUE(shown());
  h.advance(50ms);
  EXPECT_FALSE(shown());
  h.with([](Editor& e) { e.state.value = State::Start{}; });
}

}  // namespace
}  // namespace corvelin::app::editor
