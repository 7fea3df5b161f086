// The Generated tab's steps against the fal fake over loopback, through a real asset library and catalogue:
// nothing reaches fal's queue before the person agreed to a price, one generation per agreement, a refused
// key that sends the key panel looking again, the takes read back newest first with their pictures, and a
// take brought into a project.

#include "app/library_tabs/generate/generation_steps.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/library_tabs/generate/generate_state.h"
#include "app/library_tabs/generate/generation_takes.h"
#include "app/library_tabs/generate/testing/fal_library.h"
#include "core/files/project_folder.h"

namespace corvelin::app::library_tabs::generate {
namespace {

using testing::FalLibrary;

// The tab's own path from a prompt to a price.
GenerationQuote priced(FalLibrary& f, GenerateState& state, std::string_view prompt) {
  // The request is built from the trimmed text `ask` gives back, not from the raw prompt. A helper
  // that returns a value can't use the ASSERT macros, so a failure here is recorded and the run
  // goes on.
  const std::optional<std::string> trimmed = state.ask(prompt);
  EXPECT_TRUE(trimmed);
  auto quote = run_quote(f.library, state.request(trimmed.value_or("")));
  EXPECT_TRUE(quote) << (quote ? "" : quote.error());
  state.quoted(quote);
  // A failed quote has already been reported above; the empty one keeps the caller running to its
  // own checks.
  return quote.value_or(GenerationQuote{});
}

// Goes through one price declined and one agreed on the same state, counting what reached the
// fake's queue after each answer. The order matters: the count must still be 0 after the decline
// for the later 2 to belong to the agreed generation alone.
TEST(GenerationSteps, NothingIsMadeBeforeYesAndEachYesMakesOneGeneration) {
  FalLibrary f;
  ASSERT_TRUE(f.library);
  f.price_pictures(0.025);
  f.make_pictures(2);
  GenerateState state;
  // Two takes at 0.025 each make the $0.05 expected below.
  state.count = 2;

  // The spaces around the prompt are there to be trimmed: the quote must carry the words without
  // them.
  const GenerationQuote first = priced(f, state, "  soft studio backdrop ");
  ASSERT_TRUE(state.stage.is<Stage::Quoted>());
  EXPECT_EQ(first.request.prompt, "soft studio backdrop");
  EXPECT_EQ(first.takes, 2);
  EXPECT_EQ(spend_label(first), "Spend $0.05");
  EXPECT_EQ(confirm_words(first).question, "Spend $0.05 of your fal balance on 2 images?");
  state.declined();
  EXPECT_EQ(state.stage, (Stage{Stage::Done{"Nothing was spent."}}));
  EXPECT_EQ(f.submissions(), 0u) << "a price asked and declined sends nothing to fal's queue";

  // The scripted submissions are still unused here, as the declined price sent none, so the agreed
  // generation can take both.
  priced(f, state, "soft studio backdrop");
  // `confirmed` hands the quote over once, so it is kept here for both runs below.
  const std::optional<GenerationQuote> agreed = state.confirmed();
  ASSERT_TRUE(agreed);
  EXPECT_EQ(state.confirmed(), std::nullopt) << "a second press has nothing to spend";
  const auto made = run_generate(f.library, *agreed);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->assets.size(), 2u);
  EXPECT_EQ(f.submissions(), 2u) << "one submission a take, one generation";
  state.generated(made);
  EXPECT_EQ(state.stage, (Stage{Stage::Done{"2 takes are in the list below."}}));

  // The quote book has spent that price: spending it again is refused, not priced again behind the back.
  const auto again = run_generate(f.library, *agreed);
  // The same quote is refused, and the count staying at 2 shows that the refusal came before any
  // new submission.
  EXPECT_FALSE(again);
  EXPECT_EQ(f.submissions(), 2u);
}

// Two ways to have no usable key: one that fal answers with a 401, and none at all. Only the first
// may count as a refused key, which is how the two errors are told apart.
TEST(GenerationSteps, ARefusedOrMissingKeySendsNothingToTheQueue) {
  FalLibrary refused;
  ASSERT_TRUE(refused.library);
  refused.refuse_key();
  GenerateState state;
  ASSERT_TRUE(state.ask("a lake"));
  const auto quote = run_quote(refused.library, state.request("a lake"));
  ASSERT_FALSE(quote);
  EXPECT_TRUE(refuses_key(quote.error())) << quote.error();
  // The fixture's default key starts with this text, so finding it would mean that the message
  // quotes the key.
  EXPECT_EQ(quote.error().find("fal-test-key"), std::string::npos) << "the key never shows";
  state.quoted(quote);
  EXPECT_TRUE(state.stage.is<Stage::Failed>());
  EXPECT_EQ(refused.submissions(), 0u);

  // Passing no value replaces the default test key, leaving the fixture without one.
  FalLibrary none(std::nullopt);
  ASSERT_TRUE(none.library);
  const auto keyless = run_quote(none.library, state.request("a lake"));
  ASSERT_FALSE(keyless);
  EXPECT_FALSE(refuses_key(keyless.error())) << keyless.error();
  // Stricter than counting submissions: not even the price was asked for.
  EXPECT_TRUE(none.fal.fal.requests().empty());
}

TEST(GenerationSteps, TakesComeBackNewestGenerationFirstWithPicturesAndAreBroughtIntoAProject) {
  FalLibrary f;
  ASSERT_TRUE(f.library);
  f.price_pictures(0.025);
  GenerateState state;
  // Each tuple is the number of takes, the first request number and the prompt. The first round
  // uses requests 1 and 2, the second 3 to 5, so their scripts don't overlap. The fake's clock
  // moves on after each round, which dates the second generation later.
  for (const auto& [takes, first, prompt] : {std::tuple{2, 1, "morning fog"}, std::tuple{3, 3, "evening glow"}}) {
    f.make_pictures(takes, first);
    state.count = takes;
    priced(f, state, prompt);
    const auto made = run_generate(f.library, state.confirmed().value());
    ASSERT_TRUE(made) << made.error();
    ASSERT_EQ(made->assets.size(), static_cast<std::size_t>(takes));
    state.generated(made);
    *f.fal.now += 60;
  }

  const std::vector<Take> takes = run_takes(f.library);
  // The 2 takes of the first round and the 3 of the second.
  ASSERT_EQ(takes.size(), 5u);
  const std::vector<Generation> found = generations(takes);
  ASSERT_EQ(found.size(), 2u);
  // Made last, so listed first.
  EXPECT_EQ(found[0].summary, "evening glow");
  EXPECT_EQ(found[0].model_name, "FLUX.1 [dev]");
  EXPECT_EQ(found[1].summary, "morning fog");
  std::vector<std::string> numbers;
  for (const Take& take : found[0].takes) {
    // `at` throws when the field is missing, so a take without a number fails the test.
    numbers.push_back(take.asset.remote.at("take"));
    ASSERT_TRUE(take.picture) << take.asset.id;
    EXPECT_TRUE(std::filesystem::is_regular_file(*take.picture)) << *take.picture;
    EXPECT_TRUE(take.asset.remote.contains("seed"));
  }
  // Within a generation the takes run by number, although the search behind them gives the newest
  // first.
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3"}));

  const std::filesystem::path project = f.fal.folder.path() / "Talk.scrivala" / "project.json";
  // Only the folder is made; no project file is written in it.
  std::filesystem::create_directories(project.parent_path());
  const auto folder = project_folder::ProjectFolder::from_project_file(project);
  // Refers into `found`, which has to stay unchanged while the id is in use.
  const std::string& id = found[1].takes[0].asset.id;
  const auto placed = run_use(f.library, id, folder, "prj_test0001");
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_EQ(placed->asset.id, id);
  ASSERT_TRUE(placed->media);
  ASSERT_FALSE(placed->files.empty());
  // The placed path is resolved through the project's folder before it is looked up on disk.
  EXPECT_TRUE(std::filesystem::exists(folder.url_for_path(placed->files[0]))) << placed->files[0];

  // An id the library doesn't hold gives an error, not an empty placement.
  const auto missing = run_use(f.library, "fal:gen-nothing-1", folder, "prj_test0001");
  EXPECT_FALSE(missing);
}

}  // namespace
}  // namespace corvelin::app::library_tabs::generate
