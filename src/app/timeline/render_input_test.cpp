// A graphic clip's render state from its entry, place, tracker answers, width and the renderer add-on:
// the chip, the card's texts and actions, and the numbers behind them.

#include "app/timeline/render_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace corvelin::app::timeline {
namespace {

using namespace std::chrono_literals;
using S = GraphicEntryState;

// The defaults describe a wide clip of 12 frames that isn't live, isn't changed, has no queue
// place and has its renderer; each test sets just what it is about.
RenderInput render_input_of(S state, double width = 200, std::int64_t frames = 12) {
  RenderInput in;
  in.state = std::move(state);
  in.width = width;
  in.frames = frames;
  return in;
}

// Keeps a missing chip apart from a chip with empty text: a narrow queued clip has none, a narrow
// rendering one has an empty text beside its ring.
std::optional<std::string> chip_text(const RenderState& s) {
  return s.chip ? std::optional<std::string>(s.chip->text) : std::nullopt;
}

// One row per entry state, with narrow and live variants where the chip or the wording differs.
TEST(RenderStateOf, EachEntryStateGivesItsChipTextsAndActions) {
  struct Case {
    const char* name;
    RenderInput in;
    RenderPhase phase;
    std::optional<std::string> chip;
    std::string title, detail, word;
    std::vector<RenderAction> actions;
  };
  // A single frame, to get the singular in the detail.
  RenderInput third = render_input_of(S{S::Queued{}}, 200, 1);
  third.queue_place = 3;
  third.live = true;
  // Has no queue place on purpose, so the chip must fall back to "next".
  RenderInput changed = render_input_of(S{S::Queued{}});
  changed.changed = true;
  // 50 frames in 2 s is 25 per second, and the 50 still to come take another 2 s.
  RenderInput rendering = render_input_of(S{S::Rendering{50, 100, 2s}});
  rendering.live = true;
  RenderInput just = render_input_of(S{S::Ready{}});
  // Well before the chip starts to fade, and under the 0.9 s of the flash.
  just.since_made = 300ms;
  just.took = 61'500ms;
  RenderInput failed = render_input_of(S{S::Failed{"no fonts"}});
  failed.live = true;
  // Width 95.9 lies just under the narrow limit of 96. The stop before a first frame tells the
  // clip's 12 frames, not the 10 of the entry, and the render that hasn't begun says it is
  // starting in place of an estimate.
  const std::vector<Case> cases = {
      {"queued third",
       third,
       RenderPhase::Queued,
       "Queued · 3rd",
       "Waiting to render, 3rd in the queue. It plays live meanwhile.",
       "1 frame · one at a time, nearest the playhead first",
       "queued",
       {RenderAction::Stop}},
      {"changed, no place",
       changed,
       RenderPhase::Queued,
       "Changed · next",
       "You changed it, so it renders again. It draws nothing until it's rendered.",
       "12 frames · one at a time, nearest the playhead first",
       "changed",
       {RenderAction::Stop}},
      {"queued narrow",
       render_input_of(S{S::Queued{}}, 95.9),
       RenderPhase::Queued,
       std::nullopt,
       "Waiting to render, next in the queue. It draws nothing until it's rendered.",
       "12 frames · one at a time, nearest the playhead first",
       "queued",
       {RenderAction::Stop}},
      {"rendering",
       rendering,
       RenderPhase::Rendering,
       "50%",
       "Rendering: 50 of 100 frames, 2.0 s so far.",
       "About 2 s left · plays live until it's done",
       "50%",
       {RenderAction::Stop}},
      {"rendering narrow, not started",
       render_input_of(S{S::Rendering{0, 100, 5s}}, 95.9),
       RenderPhase::Rendering,
       "",
       "Rendering: 0 of 100 frames, 5.0 s so far.",
       "Starting",
       "0%",
       {RenderAction::Stop}},
      {"just rendered",
       just,
       RenderPhase::JustRendered,
       "Rendered",
       "Rendered in 1:01. Playback and export read the cache now.",
       "12 frames, cached",
       "done",
       {}},
      {"rendered long ago",
       render_input_of(S{S::Ready{}}),
       RenderPhase::Rendered,
       std::nullopt,
       "Rendered. Playback and export read the cache.",
       "12 frames, cached",
       "done",
       {}},
      {"failed",
       failed,
       RenderPhase::Failed,
       "Couldn't render ·",
       "Couldn't render: no fonts",
       "It plays live, and export draws it live, until it renders",
       "failed",
       {RenderAction::Retry}},
      {"failed narrow",
       render_input_of(S{S::Failed{"x"}}, 10),
       RenderPhase::Failed,
       "!",
       "Couldn't render: x",
       "Draws nothing in preview and export until it renders",
       "failed",
       {RenderAction::Retry}},
      {"stopped part way",
       render_input_of(S{S::Stopped{3, 10}}),
       RenderPhase::NotRendered,
       "Not rendered ·",
       "You stopped it. It draws nothing until it renders; export renders it first.",
       "Stopped at 3 of 10 frames",
       "stopped",
       {RenderAction::Render}},
      {"stopped before a frame",
       render_input_of(S{S::Stopped{0, 10}}, 95),
       RenderPhase::NotRendered,
       std::nullopt,
       "You stopped it. It draws nothing until it renders; export renders it first.",
       "12 frames, not rendered",
       "stopped",
       {RenderAction::Render}},
  };
  for (const Case& c : cases) {
    const std::optional<RenderState> s = render_state(c.in);
    // Ends the test here if there is no state, since the lines below dereference it.
    ASSERT_TRUE(s) << c.name;
    EXPECT_EQ(s->phase, c.phase) << c.name;
    EXPECT_EQ(chip_text(*s), c.chip) << c.name;
    EXPECT_EQ(s->title, c.title) << c.name;
    EXPECT_EQ(s->detail, c.detail) << c.name;
    EXPECT_EQ(s->word, c.word) << c.name;
    EXPECT_EQ(s->actions, c.actions) << c.name;
  }
  // The one entry state that gives nothing to draw, as long as no renderer is missing.
  EXPECT_FALSE(render_state(render_input_of(S{S::Idle{}})));
}

TEST(RenderStateOf, ChipsCarryTheirActionsAndTheJustRenderedOneFades) {
  // Dereferences both the state and its chip unchecked, so it may be used only with inputs that
  // give a chip.
  const auto chip = [](const RenderInput& in) { return *render_state(in)->chip; };
  EXPECT_EQ(chip(render_input_of(S{S::Failed{"x"}})).action, RenderAction::Retry);
  EXPECT_TRUE(chip(render_input_of(S{S::Failed{"x"}})).warning);
  EXPECT_EQ(chip(render_input_of(S{S::Stopped{1, 2}})).action, RenderAction::Render);
  // Only 10 px wide, yet the ring must still be there.
  EXPECT_EQ(chip(render_input_of(S{S::Rendering{1, 2, 1s}}, 10)).icon, ChipIcon::Ring);

  struct Case {
    std::chrono::nanoseconds since;
    bool reduce;
    std::optional<float> flash;
    float alpha;
  };
  // Flash is the time over 0.9 s: 450 ms gives 0.5, and exactly 900 ms is already past it. Alpha
  // is 1 until 1.2 s and then falls by 2 per second: 1.45 s gives 0.5 and 1.699 s gives 1 - 2 *
  // 0.499 = 0.002. The last row shows that reduced motion removes the flash alone.
  const std::vector<Case> cases = {{450ms, false, 0.5f, 1.0f},
                                   {900ms, false, std::nullopt, 1.0f},
                                   {1450ms, false, std::nullopt, 0.5f},
                                   {1699ms, false, std::nullopt, 0.002f},
                                   {450ms, true, std::nullopt, 1.0f}};
  for (const Case& c : cases) {
    RenderInput in = render_input_of(S{S::Ready{}});
    in.since_made = c.since;
    in.reduce_motion = c.reduce;
    const RenderState s = *render_state(in);
    // Presence is compared first, so the value is read only when both sides have one.
    ASSERT_TRUE(s.flash.has_value() == c.flash.has_value()) << c.since.count();
    if (c.flash) {
      EXPECT_NEAR(*s.flash, *c.flash, 1e-6);
    }
    ASSERT_TRUE(s.chip);
    EXPECT_TRUE(s.chip->success);
    EXPECT_EQ(s.chip->icon, ChipIcon::CheckMark);
    EXPECT_NEAR(s.chip->alpha, c.alpha, 1e-4) << c.since.count();
    // The entry carries no progress of its own here; being ready alone sets the fraction to 1 and
    // the done count to the clip's 12 frames.
    EXPECT_EQ(s.fraction, 1.0);
    EXPECT_EQ(s.done, 12u);
  }
}

// Each need is paired with some entry state to show that the need alone shapes the result.
TEST(RenderStateOf, TheMissingRendererDecidesWhateverTheEntry) {
  const std::string label = "Download the graphics renderer (about 90 MB)";
  // Dereferencing is fine even for idle entries, as a missing renderer gives a state whatever the
  // entry.
  const auto with = [&](AddonNeed need, S state = S{S::Queued{}}, double width = 200) {
    RenderInput in = render_input_of(std::move(state), width);
    in.addon = std::pair{label, std::move(need)};
    return *render_state(in);
  };
  // With an idle entry there would be no state at all if the renderer were there.
  const RenderState missing = with(AddonNeed{AddonNeed::Missing{}}, S{S::Idle{}});
  EXPECT_EQ(missing.phase, RenderPhase::Failed);
  ASSERT_TRUE(missing.chip);
  EXPECT_EQ(missing.chip->text, label + " ·");
  EXPECT_EQ(missing.chip->short_text, "");
  EXPECT_EQ(missing.chip->action, RenderAction::Download);
  EXPECT_EQ(missing.actions, (std::vector<RenderAction>{RenderAction::Download, RenderAction::NotNow}));
  EXPECT_EQ(missing.word, "needs renderer");
  // Searching backwards from position 0 can match only at the start, so this checks the beginning
  // of the title and leaves the rest of its wording free.
  EXPECT_EQ(missing.title.rfind(label + "? ", 0), 0u);

  // The entry fails with a text of its own, but the download's error is the one that must be told.
  const RenderState failed = with(AddonNeed{AddonNeed::Failed{"offline"}}, S{S::Failed{"x"}});
  EXPECT_EQ(failed.title, label + "? The last try failed: offline");

  const RenderState downloading = with(AddonNeed{AddonNeed::Downloading{0.427}});
  EXPECT_EQ(downloading.phase, RenderPhase::Queued);
  // 42.7% is rounded down.
  EXPECT_EQ(chip_text(downloading), "Renderer · 42%");
  EXPECT_EQ(downloading.word, "renderer 42%");
  EXPECT_TRUE(downloading.actions.empty());
  // At 50 px the download shows no chip, while the refusal at the same width below still shows its
  // sign.
  EXPECT_FALSE(with(AddonNeed{AddonNeed::Downloading{0.5}}, S{S::Queued{}}, 50).chip);

  const RenderState declined = with(AddonNeed{AddonNeed::Declined{}}, S{S::Queued{}}, 50);
  EXPECT_EQ(chip_text(declined), "!");
  EXPECT_EQ(declined.chip->short_text, "No renderer");
  EXPECT_TRUE(declined.chip->warning);
  // No download is offered again after a refusal, unlike for the missing renderer above.
  EXPECT_TRUE(declined.actions.empty());
}

// Covers the numbers passed through to the drawing: when the per-graphic fractions are kept, how
// they are clamped, and which frame count wins.
TEST(RenderStateOf, FractionsAreKeptForTwoGraphicsOrMore) {
  RenderInput one = render_input_of(S{S::Rendering{1, 2, 1s}});
  one.fractions = {0.5};
  EXPECT_TRUE(render_state(one)->fractions.empty());
  RenderInput two = one;
  two.fractions = {0.5, 1.7};
  // 1.7 is out of range and held at 1.
  EXPECT_EQ(render_state(two)->fractions, (std::vector<double>{0.5, 1.0}));
  two.state = S{S::Ready{}};
  // Ready overrules the 0.5 that was passed in.
  EXPECT_EQ(render_state(two)->fractions, (std::vector<double>{1.0, 1.0}));
  // Negative frame counts count as none; a render's own total raises the count.
  EXPECT_EQ(render_state(render_input_of(S{S::Queued{}}, 200, -5))->frames, 0u);
  // The clip says 12 frames and the render says 40; the larger one is kept.
  EXPECT_EQ(render_state(render_input_of(S{S::Rendering{1, 40, 1s}}, 200, 12))->frames, 40u);
}

// The rows around 11 to 13 and 112 guard the "th" exception, which goes by the last two digits; 21
// and 23 show that it ends there.
TEST(RenderTexts, OrdinalsTimeLeftAndDurations) {
  const std::vector<std::pair<std::size_t, std::string>> ordinals = {
      {0, "next"},  {1, "next"},  {2, "2nd"},   {3, "3rd"},   {4, "4th"},
      {11, "11th"}, {13, "13th"}, {21, "21st"}, {23, "23rd"}, {112, "112th"}};
  for (const auto& [place, text] : ordinals) EXPECT_EQ(ordinal(place), text);

  EXPECT_EQ(time_left(0, 100, 5s), std::nullopt);
  // A finished render is known to have zero left, which differs from having no estimate.
  EXPECT_EQ(time_left(100, 100, 5s), 0ns);
  // Five of zero frames would pass as finished if the total weren't checked first.
  EXPECT_EQ(time_left(5, 0, 5s), std::nullopt);
  const auto quick = time_left(50, 100, 50ms);  // the elapsed time counts as at least 0.1 s
  ASSERT_TRUE(quick);
  // 50 frames in the assumed 0.1 s is 500 per second, so the other 50 take 0.1 s; the true 50 ms
  // would give half of that.
  EXPECT_NEAR(std::chrono::duration<double>(*quick).count(), 0.1, 1e-9);

  EXPECT_EQ(duration_text(61'500ms), "1:01");
  // Under a minute the text is rounded to a tenth, whereas the 61.5 s above loses its half second.
  EXPECT_EQ(duration_text(4'260ms), "4.3 s");
  // Exactly a minute already takes the form with a colon.
  EXPECT_EQ(duration_text(60s), "1:00");
}

}  // namespace
}  // namespace corvelin::app::timeline
