/*
 * Moves a paid generation from one stage to the next and writes the texts shown on the way.
 * Control runs ask, quoted, confirmed, generated: a prompt leads to Quoting, the answer to Quoted
 * or Failed, the yes to Making, the result to Done or Failed. A change of kind or count goes
 * through drop_quote, so a price can't outlive the choices it was given for. A second, separate
 * cycle uses takes_stale and reading: generated marks the takes stale, start_reading claims one
 * reading, and takes_read ends it.
 */
#include "app/library_tabs/generate/generate_state.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/format.h>

#include "assets/providers/fal/fal_models.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::library_tabs::generate {

namespace {

constexpr std::string_view kEmptyPrompt = "Say what to make first.";

}  // namespace

bool GenerateState::busy() const { return stage.is<Stage::Quoting>() || stage.is<Stage::Making>(); }

void GenerateState::drop_quote() {
  if (stage.is<Stage::Quoted>()) stage = Stage{Stage::Idle{}};
}

void GenerateState::choose_kind(AssetKind chosen) {
  if (chosen == kind) return;
  kind = chosen;
  // The count is set afresh rather than clamped, as the kinds have different limits: 7 images
  // become 2 clips, not 4.
  count = chosen == AssetKind::video ? 2 : 4;
  drop_quote();
}

void GenerateState::fewer() {
  // Raising the count to at least 2 before subtracting keeps the result at 1 or more, even from
  // the lowest int64 value. The limit is applied last, so 30 clips become 29 and then 4.
  count = std::min(std::max(count, std::int64_t{2}) - 1, most_takes(kind));
  drop_quote();
}

void GenerateState::more() {
  // A count already past the top (or far below the bottom) comes back within the limits without overflow.
  count = std::max(std::min(count, most_takes(kind)) + 1, std::int64_t{1});
  // The step above can end one past the limit: 8 images give 9, which this brings back to 8.
  count = std::min(count, most_takes(kind));
  drop_quote();
}

GenerationRequest GenerateState::request(std::string prompt) const {
  GenerationRequest request = GenerationRequest::create(kind, std::move(prompt));
  request.variations = count;
  return request;
}

std::int64_t most_takes(AssetKind kind) { return kind == AssetKind::video ? 4 : 8; }

std::string count_words(std::int64_t count, AssetKind kind) {
  const bool clips = kind == AssetKind::video;
  const std::string_view noun = count == 1 ? (clips ? "clip" : "image") : (clips ? "clips" : "images");
  return fmt::format("{} {}", count, noun);
}

std::string model_line(AssetKind kind) {
  const std::string_view id = kind == AssetKind::video ? FalModel::kDefaultVideoModel : FalModel::kDefaultImageModel;
  // An id the model table doesn't know is shown as it is, so the line still names something.
  const std::optional<FalModel> model = FalModel::known(id);
  return fmt::format("{} on fal", model ? model->name : id);
}

// The match is on the wording of the error, so rewording that message where it is made would stop
// it being recognised.
bool refuses_key(std::string_view error) { return error.find("didn't accept the key") != std::string_view::npos; }

std::optional<std::string> GenerateState::ask(std::string_view prompt) {
  // Tested before the prompt, so an empty prompt can't replace a running stage with Failed. The
  // caller gets nullopt in both cases and tells them apart by the stage.
  if (stage.is<Stage::Quoting>() || stage.is<Stage::Making>()) return std::nullopt;
  const std::string_view text = trim_whitespace_and_newlines(prompt);
  if (text.empty()) {
    stage = Stage{Stage::Failed{std::string(kEmptyPrompt)}};
    return std::nullopt;
  }
  stage = Stage{Stage::Quoting{}};
  return std::string(text);
}

void GenerateState::quoted(Result<GenerationQuote, std::string> quote) {
  // An answer arriving after declined has set Done is dropped, and the closing message stays.
  if (!stage.is<Stage::Quoting>()) return;
  if (quote) {
    stage = Stage{Stage::Quoted{std::move(quote).value()}};
  } else {
    stage = Stage{Stage::Failed{std::move(quote).error()}};
  }
}

std::optional<GenerationQuote> confirm_quote(Stage& stage, std::vector<TakeProgress>& progress) {
  const auto* quoted = std::get_if<Stage::Quoted>(&stage.value);
  if (!quoted) return std::nullopt;
  // Copied before the stage is assigned, because `quoted` points into the variant that the
  // assignment replaces.
  GenerationQuote quote = quoted->quote;
  stage = Stage{Stage::Making{quote}};
  progress.clear();
  return quote;
}

std::optional<GenerationQuote> GenerateState::confirmed() { return confirm_quote(stage, progress); }

void GenerateState::declined() { stage = Stage{Stage::Done{"Nothing was spent."}}; }

std::string takes_message(const GenerationResult& result) {
  const std::size_t made = result.assets.size();
  std::string message = made == 0   ? std::string("Nothing came back.")
                        : made == 1 ? std::string("1 take is in the list below.")
                                    : fmt::format("{} takes are in the list below.", made);
  for (const std::string& note : result.notes) message += " " + note;
  return message;
}

void GenerateState::generated(const Result<GenerationResult, std::string>& result) {
  // Set before the result is looked at, so a failed generation also leads to a new reading.
  takes_stale = true;
  if (!result) {
    stage = Stage{Stage::Failed{result.error()}};
    return;
  }
  stage = Stage{Stage::Done{takes_message(*result)}};
}

std::string progress_line(const std::vector<TakeProgress>& progress) {
  if (progress.empty()) return "Sending to fal\u2026";
  struct Word {
    TakeStage stage;
    std::string_view word;
  };
  // The row order sets the order of the words, whatever the order of the takes. A new TakeStage
  // needs a row, or its takes are left out of the line.
  static constexpr std::array<Word, 7> kWords{{{TakeStage::Sending, "sending"},
                                               {TakeStage::Queued, "waiting in fal's queue"},
                                               {TakeStage::Making, "being made"},
                                               {TakeStage::Downloading, "downloading"},
                                               {TakeStage::Done, "done"},
                                               {TakeStage::Failed, "failed"},
                                               {TakeStage::Cancelled, "cancelled"}}};
  std::string line;
  for (const Word& word : kWords) {
    std::size_t count = 0;
    for (const TakeProgress& take : progress) count += take.stage == word.stage ? 1 : 0;
    if (count == 0) continue;
    if (!line.empty()) line += ", ";
    line += fmt::format("{} {}", count, word.word);
  }
  return line;
}

// The qualifier is needed: inside the class the plain name finds this member, not the free
// function.
std::string GenerateState::progress_line() const { return generate::progress_line(progress); }

bool GenerateState::start_reading() {
  if (!takes_stale || reading) return false;
  reading = true;
  // Cleared as the reading starts, so a generation ending while it runs marks the takes stale again and the
  // next display reads its takes too.
  takes_stale = false;
  return true;
}

void GenerateState::takes_read(const std::vector<Take>& takes) {
  generations = generate::generations(takes);
  // Until this runs start_reading refuses, so each started reading has to end here. takes_stale is
  // left alone, which keeps a mark set during the reading.
  reading = false;
}

std::string stage_words(const Stage& stage) {
  if (stage.is<Stage::Idle>()) return "idle";
  if (stage.is<Stage::Quoting>()) return "quoting";
  if (const auto* quoted = std::get_if<Stage::Quoted>(&stage.value))
    return "quoted " + GenerationQuote::price_text(quoted->quote);
  if (stage.is<Stage::Making>()) return "generating";
  if (stage.is<Stage::Done>()) return "finished";
  // Failed is the one alternative left at this point. A new one needs its own branch above, or
  // std::get throws.
  return fmt::format("failed ({})", std::get<Stage::Failed>(stage.value).text);
}

std::string spend_label(const GenerationQuote& quote) {
  if (!quote.total) return "Spend an unknown amount";
  return "Spend " + money(quote.currency, *quote.total);
}

ConfirmWords confirm_words(const GenerationQuote& quote) {
  const std::string what = GenerationQuote::what(quote);
  std::string question =
      quote.total ? fmt::format("Spend {} of your fal balance on {}?", money(quote.currency, *quote.total), what)
                  : fmt::format("Spend an unknown amount of your fal balance on {}?", what);
  return ConfirmWords{std::move(question), GenerationQuote::summary(quote) +
                                               "\nYou pay fal from your own key, per take. Saying no spends nothing."};
}

}  // namespace corvelin::app::library_tabs::generate
