/*
 * Checks the stage changes, the rereading of takes, the limits on the count and the exact wording
 * of the texts, without a library or a network. Stages and quotes are built by the small helpers
 * at the top, and GenerateState is driven through its public methods and fields. The two large
 * tests are tables: each row starts from a fresh state with a planted stage, applies one event or
 * press, and compares the whole stage afterwards. Stage equality covers the quote or text inside,
 * so a right stage with wrong contents fails too.
 */
#include "app/library_tabs/generate/generate_state.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/library_tabs/generate/stage_lines.h"

namespace corvelin::app::library_tabs::generate {
namespace {

// The currency isn't set, so the dollar texts expected below rest on the default of
// GenerationQuote. Passing nullopt gives a quote without a total, which also carries a reason.
GenerationQuote priced(std::optional<double> total) {
  GenerationQuote quote;
  quote.id = "quote-0000abcd";
  quote.provider = "fal";
  quote.model_name = "FLUX.1 [dev]";
  quote.kind = AssetKind::image;
  quote.takes = 3;
  quote.total = total;
  if (!total) quote.why_unknown = "fal has no price for it";
  return quote;
}

Stage idle() { return Stage{Stage::Idle{}}; }
Stage quoting() { return Stage{Stage::Quoting{}}; }
// Uses the same total as the QuoteArrives event and as making(), so the rows can compare complete
// quotes across the steps.
Stage quoted() { return Stage{Stage::Quoted{priced(0.075)}}; }
Stage making() { return Stage{Stage::Making{priced(0.075)}}; }
// The text \"earlier\" differs from all messages the events write, which shows whether a closing
// stage was left alone or written again.
Stage done() { return Stage{Stage::Done{"earlier"}}; }
Stage failed() { return Stage{Stage::Failed{"earlier"}}; }

// Each row reads as stage before, event, stage after. Rows with the same stage on both sides pin
// the events that must be ignored, such as a confirmation without a standing price or a new prompt
// while takes are made.
TEST(GenerateStage, EventsMoveTheStageAsTheTableSays) {
  enum class Event { AskEmpty, AskPrompt, QuoteArrives, QuoteFails, Confirm, Decline, Made, MakeFails };
  const auto run = [](GenerateState& state, Event event) {
    switch (event) {
      // The line break among the spaces checks that trimming covers newlines as well, so this
      // prompt counts as empty.
      case Event::AskEmpty: (void)state.ask("   \n "); break;
      case Event::AskPrompt: (void)state.ask("  a lake  "); break;
      case Event::QuoteArrives: state.quoted(priced(0.075)); break;
      case Event::QuoteFails: state.quoted(unexpected(std::string("fal is down"))); break;
      case Event::Confirm: (void)state.confirmed(); break;
      case Event::Decline: state.declined(); break;
      // Two assets and one note should give \"2 takes are in the list below.\" followed by the
      // note after a space.
      case Event::Made: state.generated(GenerationResult{{Asset{}, Asset{}}, {"Take 3 of 3 was cancelled."}}); break;
      case Event::MakeFails: state.generated(unexpected(std::string("fal refused"))); break;
    }
  };
  const Stage empty{Stage::Failed{"Say what to make first."}};
  const Stage nothing{Stage::Done{"Nothing was spent."}};
  struct Case {
    Stage from;
    Event event;
    Stage to;
  };
  const std::vector<Case> cases = {
      {idle(), Event::AskEmpty, empty},
      {quoted(), Event::AskEmpty, empty},
      {done(), Event::AskEmpty, empty},
      {failed(), Event::AskEmpty, empty},
      {idle(), Event::AskPrompt, quoting()},
      {quoted(), Event::AskPrompt, quoting()},
      {done(), Event::AskPrompt, quoting()},
      {failed(), Event::AskPrompt, quoting()},
      {quoting(), Event::AskPrompt, quoting()},
      {making(), Event::AskPrompt, making()},
      {making(), Event::AskEmpty, making()},
      {quoting(), Event::QuoteArrives, quoted()},
      {quoting(), Event::QuoteFails, Stage{Stage::Failed{"fal is down"}}},
      {quoted(), Event::Confirm, making()},
      {idle(), Event::Confirm, idle()},
      {quoting(), Event::Confirm, quoting()},
      {making(), Event::Confirm, making()},
      {done(), Event::Confirm, done()},
      {failed(), Event::Confirm, failed()},
      {idle(), Event::Decline, nothing},
      {quoting(), Event::Decline, nothing},
      {quoted(), Event::Decline, nothing},
      {making(), Event::Decline, nothing},
      {done(), Event::Decline, nothing},
      {failed(), Event::Decline, nothing},
      {making(), Event::Made, Stage{Stage::Done{"2 takes are in the list below. Take 3 of 3 was cancelled."}}},
      {making(), Event::MakeFails, Stage{Stage::Failed{"fal refused"}}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    GenerateState state;
    state.stage = cases[i].from;
    run(state, cases[i].event);
    // The row number is printed because the rows have no labels; counting starts at 0.
    EXPECT_EQ(state.stage, cases[i].to) << "case " << i;
  }
}

TEST(GenerateStage, OnlyTheFirstConfirmationHandsBackTheQuote) {
  GenerateState state;
  // The value handed back is the trimmed prompt, so the request doesn't carry the outer spaces.
  ASSERT_EQ(state.ask(" a lake at dusk "), "a lake at dusk");
  state.quoted(priced(0.075));
  // Planted as a leftover of an earlier generation, to show that confirmed clears it.
  state.progress = {TakeProgress{std::nullopt, 1, TakeStage::Done}};
  const auto first = state.confirmed();
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, priced(0.075));
  EXPECT_TRUE(state.progress.empty()) << "a new generation starts without the last one's progress";
  // The first yes moved the stage to Making, so there is no Quoted stage left to take a quote
  // from.
  EXPECT_EQ(state.confirmed(), std::nullopt) << "a double press spends nothing more";
  EXPECT_EQ(state.ask("again"), std::nullopt) << "no new price while the takes are made";
}

// Follows the two flags through a quiet reading, then through one that a generation interrupts,
// and last through both outcomes of a generation.
TEST(GenerateStage, AGenerationEndingMarksTheTakesToBeReadAgain) {
  GenerateState state;
  EXPECT_TRUE(state.start_reading()) << "the first display reads the takes";
  EXPECT_FALSE(state.start_reading()) << "one reading at a time";
  Take take;
  take.asset.id = "fal:gen-1";
  state.takes_read({take});
  EXPECT_FALSE(state.takes_stale);
  EXPECT_FALSE(state.reading);
  ASSERT_EQ(state.generations.size(), 1u);
  // Nothing has ended since the last reading, so a redraw must not start another.
  EXPECT_FALSE(state.start_reading());
  // A generation ending while a reading runs: that reading may miss its takes, so one more follows.
  state.takes_stale = true;
  // This clears the stale mark before generated sets it again. If the mark were cleared in
  // takes_read instead, the reading expected below would not start.
  ASSERT_TRUE(state.start_reading());
  state.stage = making();
  state.generated(GenerationResult{});
  state.takes_read({take});
  EXPECT_TRUE(state.start_reading());
  state.takes_read({take});
  for (const bool succeeds : {true, false}) {
    // Reset on each pass, so the mark left by the successful generation can't make the failed one
    // pass.
    state.takes_stale = false;
    state.stage = making();
    state.generated(succeeds ? Result<GenerationResult, std::string>(GenerationResult{})
                             : Result<GenerationResult, std::string>(unexpected(std::string("broken"))));
    EXPECT_TRUE(state.takes_stale) << succeeds;
  }
}

// Covers the three wordings, none, one and several, and a count of 50 to show that the number is
// printed as it comes, without the limits of the steppers.
TEST(GenerateStage, TakesMessageCountsTakesAndAppendsNotes) {
  const struct {
    std::size_t takes;
    std::vector<std::string> notes;
    std::string message;
  } cases[] = {
      {0, {}, "Nothing came back."},
      {1, {}, "1 take is in the list below."},
      {2, {"One.", "Two."}, "2 takes are in the list below. One. Two."},
      {50, {}, "50 takes are in the list below."},
  };
  for (const auto& c : cases) {
    // The parentheses matter: they build a vector of that many default assets.
    EXPECT_EQ(takes_message(GenerationResult{std::vector<Asset>(c.takes), c.notes}), c.message);
  }
}

TEST(GenerateWords, SpendTextsWithAndWithoutATotal) {
  // Amounts are shown with two decimals, so 0.075 reads as $0.08.
  EXPECT_EQ(spend_label(priced(0.075)), "Spend $0.08");
  EXPECT_EQ(spend_label(priced(std::nullopt)), "Spend an unknown amount");
  GenerationQuote euros = priced(2);
  euros.currency = "EUR";
  EXPECT_EQ(spend_label(euros), "Spend \u20ac2.00");

  const ConfirmWords known = confirm_words(priced(0.075));
  EXPECT_EQ(known.question, "Spend $0.08 of your fal balance on 3 images?");
  // The summary is taken from the same function the code calls, so this pins the added sentence
  // and the line break before it, not the wording of the summary.
  EXPECT_EQ(known.detail, GenerationQuote::summary(priced(0.075)) +
                              "\nYou pay fal from your own key, per take. Saying no spends nothing.");
  EXPECT_EQ(confirm_words(priced(std::nullopt)).question, "Spend an unknown amount of your fal balance on 3 images?");
}

TEST(GenerateWords, ProgressLineCountsStatesInTheirOrder) {
  // Builds one progress entry for each state given, so a list such as Downloading, Making, Making
  // stands for three takes.
  const auto of = [](std::vector<TakeStage> stages) {
    std::vector<TakeProgress> progress;
    for (TakeStage stage : stages) progress.push_back(TakeProgress{std::nullopt, 1, stage});
    return progress_line(progress);
  };
  EXPECT_EQ(of({}), "Sending to fal\u2026");
  EXPECT_EQ(of({TakeStage::Downloading, TakeStage::Making, TakeStage::Making}), "2 being made, 1 downloading");
  // The states are given in the reverse of the order expected, which shows that the line doesn't
  // follow the order of the takes.
  EXPECT_EQ(of({TakeStage::Cancelled, TakeStage::Failed, TakeStage::Done, TakeStage::Queued, TakeStage::Sending}),
            "1 sending, 1 waiting in fal's queue, 1 done, 1 failed, 1 cancelled");
  // A state from outside the known ones is not counted rather than misread.
  EXPECT_EQ(of({static_cast<TakeStage>(99), TakeStage::Done}), "1 done");
  GenerateState state;
  EXPECT_EQ(state.progress_line(), "Sending to fal\u2026");
}

// Each of the 13 rows runs from Quoted, Done and Failed, 39 fresh states in all. The counts
// include values the steppers can't reach by themselves, to check that one press brings them back
// within the limits without overflow.
TEST(GenerateChoices, KindAndStepperKeepTheLimitsAndDropOnlyAStandingPrice) {
  enum class Press { Images, Clips, Fewer, More };
  struct Case {
    const char* label;
    AssetKind kind;
    std::int64_t count;
    Press press;
    AssetKind kind_after;
    std::int64_t count_after;
    bool drops;  // a standing price goes
  };
  const Case cases[] = {
      {"clips set their own count", AssetKind::image, 7, Press::Clips, AssetKind::video, 2, true},
      {"images set theirs, whatever was chosen", AssetKind::video, 1, Press::Images, AssetKind::image, 4, true},
      {"the chosen chip changes nothing", AssetKind::image, 7, Press::Images, AssetKind::image, 7, false},
      {"the chosen clips chip neither", AssetKind::video, 3, Press::Clips, AssetKind::video, 3, false},
      {"more up to the top", AssetKind::image, 7, Press::More, AssetKind::image, 8, true},
      {"more at the top", AssetKind::image, 8, Press::More, AssetKind::image, 8, true},
      {"clips top out at 4", AssetKind::video, 4, Press::More, AssetKind::video, 4, true},
      {"fewer at the bottom", AssetKind::image, 1, Press::Fewer, AssetKind::image, 1, true},
      {"fewer", AssetKind::video, 3, Press::Fewer, AssetKind::video, 2, true},
      {"a count forced past the top comes back", AssetKind::video, 30, Press::Fewer, AssetKind::video, 4, true},
      {"a huge count", AssetKind::image, INT64_MAX, Press::More, AssetKind::image, 8, true},
      {"a negative count", AssetKind::image, INT64_MIN, Press::Fewer, AssetKind::image, 1, true},
      {"a negative count, more", AssetKind::image, -5, Press::More, AssetKind::image, 1, true},
  };
  for (const Case& c : cases) {
    // Done and Failed are included because changing a choice must leave their messages on show.
    for (const Stage& from : {quoted(), done(), failed()}) {
      GenerateState state;
      state.kind = c.kind;
      state.count = c.count;
      state.stage = from;
      switch (c.press) {
        case Press::Images: state.choose_kind(AssetKind::image); break;
        case Press::Clips: state.choose_kind(AssetKind::video); break;
        case Press::Fewer: state.fewer(); break;
        case Press::More: state.more(); break;
      }
      EXPECT_EQ(state.kind, c.kind_after) << c.label;
      EXPECT_EQ(state.count, c.count_after) << c.label;
      // Only a price goes: a closing message stays on show until the next quote.
      const Stage expected = from == quoted() && c.drops ? idle() : from;
      EXPECT_EQ(state.stage, expected) << c.label;
    }
  }
}

// Choosing clips sets the count to 2 and one press of more makes it 3, the number the request has
// to carry.
TEST(GenerateChoices, TheRequestAsksForTheChosenKindAndCountOnFalsDefault) {
  GenerateState state;
  EXPECT_EQ(state.kind, AssetKind::image);
  EXPECT_EQ(state.count, 4);
  state.choose_kind(AssetKind::video);
  state.more();
  const GenerationRequest request = state.request("soft studio backdrop");
  EXPECT_EQ(request.kind, AssetKind::video);
  EXPECT_EQ(request.prompt, "soft studio backdrop");
  EXPECT_EQ(request.variations, 3);
  EXPECT_EQ(request.model, std::nullopt) << "the provider picks its default model for the kind";
  EXPECT_EQ(request.negative_prompt, std::nullopt);
  EXPECT_EQ(request.aspect_ratio, std::nullopt);
}

TEST(GenerateWords, CountNounsAndModelLines) {
  const struct {
    std::int64_t count;
    AssetKind kind;
    const char* words;
  } cases[] = {
      {1, AssetKind::image, "1 image"}, {4, AssetKind::image, "4 images"}, {0, AssetKind::image, "0 images"},
      {1, AssetKind::video, "1 clip"},  {2, AssetKind::video, "2 clips"},
  };
  for (const auto& c : cases) EXPECT_EQ(count_words(c.count, c.kind), c.words);
  // These names come from the default models in the fal model table, so choosing another default
  // there changes the expected text.
  EXPECT_EQ(model_line(AssetKind::image), "FLUX.1 [dev] on fal");
  EXPECT_EQ(model_line(AssetKind::video), "Kling 4.0 on fal");
  EXPECT_EQ(most_takes(AssetKind::image), 8);
  EXPECT_EQ(most_takes(AssetKind::video), 4);
}

// A carriage return goes away with the newline after it, but a lone one at the end stays in its
// line. Empty lines are kept, and an empty text still gives one line.
TEST(GenerateWords, StageTextsSplitAtLineBreaks) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"one line", {"one line"}}, {"a\nb", {"a", "b"}}, {"a\r\nb\r", {"a", "b\r"}},
      {"a\n\nb", {"a", "", "b"}}, {"", {""}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(stage_lines(text), lines) << text;
  // The telling words stand inside a longer sentence, so a match on the whole message would fail.
  EXPECT_TRUE(refuses_key("fal didn't accept the key. Check it (401) and save it again."));
  EXPECT_FALSE(refuses_key("fal is down"));
}

}  // namespace
}  // namespace corvelin::app::library_tabs::generate
