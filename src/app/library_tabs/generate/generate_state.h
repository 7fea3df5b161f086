#pragma once
// The Generated tab's state: where a paid generation stands (asked, priced, agreed, made), the texts that ask
// for and report the spending, and the progress line while the takes are made. Money is only spent on the
// quote `confirmed` hands back, so nothing can be spent before the person said yes to a price.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/library_tabs/generate/generation_takes.h"
#include "assets/generation/generation_quote.h"
#include "assets/library/asset_library.h"
#include "core/result.h"

namespace corvelin::app::library_tabs::generate {

struct Stage {
  struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
  };
  struct Quoting {
    friend bool operator==(const Quoting&, const Quoting&) = default;
  };
  struct Quoted {
    GenerationQuote quote;
    friend bool operator==(const Quoted&, const Quoted&) = default;
  };
  struct Making {
    GenerationQuote quote;
    friend bool operator==(const Making&, const Making&) = default;
  };
  struct Done {
    std::string text;
    friend bool operator==(const Done&, const Done&) = default;
  };
  struct Failed {
    std::string text;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  std::variant<Idle, Quoting, Quoted, Making, Done, Failed> value;

  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(value);
  }
  friend bool operator==(const Stage&, const Stage&) = default;
};

struct GenerateState {
  Stage stage;
  std::vector<Generation> generations;  // the last reading of the generated takes
  std::vector<TakeProgress> progress;   // the running generation's last progress reading, one entry a take
  bool takes_stale = true;              // the takes must be read again; the first display reads them
  bool reading = false;                 // a reading of the takes is under way
  std::int64_t count = 4;               // how many takes to ask for
  AssetKind kind = AssetKind::image;    // pictures or clips

  // Whether a quote or a generation is under way: no new price is asked then.
  bool busy() const;
  // Anything that changes what would be made takes a standing price away (Quoted becomes Idle); a closing
  // message stays.
  void drop_quote();
  // A kind chip: another kind than the chosen one is chosen with its own count (4 images, 2 clips) and drops
  // a standing price; the chosen one changes nothing.
  void choose_kind(AssetKind chosen);
  // The steppers keep the count within the kind's limits and drop a standing price even at a limit.
  void fewer();
  void more();
  // The request for a price: the chosen kind and count, fal's default model.
  GenerationRequest request(std::string prompt) const;

  // Asking for a price. Nothing while a quote or a generation runs; an empty (or all-space) prompt fails with
  // "Say what to make first."; otherwise the stage becomes Quoting and the trimmed prompt is handed back for
  // the request.
  std::optional<std::string> ask(std::string_view prompt);
  // The quote step's answer, taken only while quoting.
  void quoted(Result<GenerationQuote, std::string> quote);
  // The person said yes: only from Quoted, giving the quote to generate with; otherwise nothing changes.
  std::optional<GenerationQuote> confirmed();
  // The person said no, from any stage: nothing is spent.
  void declined();
  // The generation ended.
  void generated(const Result<GenerationResult, std::string>& result);
  // "2 being made, 1 downloading"; "Sending to fal…" before the first progress reading.
  std::string progress_line() const;
  // Whether the tab's drawing should start a reading of the takes now; marks it started and the takes fresh.
  bool start_reading();
  // A reading of the takes arrived.
  void takes_read(const std::vector<Take>& takes);
};

// The yes to a price, for both surfaces that ask fal: only from Quoted, whose quote it hands back for the
// spend, the stage becoming Making and the last progress forgotten; from any other stage nothing changes.
std::optional<GenerationQuote> confirm_quote(Stage& stage, std::vector<TakeProgress>& progress);

// The most takes one generation makes of the kind: 8 pictures, 4 clips.
std::int64_t most_takes(AssetKind kind);
// "4 images", "1 image", "2 clips", "1 clip".
std::string count_words(std::int64_t count, AssetKind kind);
// "FLUX.1 [dev] on fal": the model fal makes the kind with when the request names none.
std::string model_line(AssetKind kind);
// A quote or generation failure that means fal refused the saved key, so the key panel looks again.
bool refuses_key(std::string_view error);

// The text of a generation's end: the count of takes made and each note after a space.
std::string takes_message(const GenerationResult& result);
// The progress words over any progress list.
std::string progress_line(const std::vector<TakeProgress>& progress);

// Where a generation stands, in the state dump's words: "idle", "quoting", "quoted $0.13", "generating",
// "finished" or "failed ({the failure})".
std::string stage_words(const Stage& stage);

// "Spend $0.13", or "Spend an unknown amount" without a total.
std::string spend_label(const GenerationQuote& quote);

struct ConfirmWords {
  std::string question;
  std::string detail;

  friend bool operator==(const ConfirmWords&, const ConfirmWords&) = default;
};
ConfirmWords confirm_words(const GenerationQuote& quote);

}  // namespace corvelin::app::library_tabs::generate
