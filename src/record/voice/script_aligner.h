#pragma once
// Places the words the speech recogniser hears on the script, so the prompter can scroll with the reader.
// It keeps a short history of heard words and a speaking rate, scores placements of that history in a
// window around where the reader should be, accepts only a clear winner, and notices re-reads and losses.
// Single-threaded: it lives on the voice-follow worker.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "record/voice/script_word_index.h"

namespace corvelin::voice {

// A word from the live recogniser, on its clock (seconds).
struct HeardWord {
  std::optional<double> value;  // carried along, never read
  std::string text;
  double start = 0;
  double end = 0;
};

// A heard word in the forms it is compared by (no number readings on this side).
struct HeardToken {
  std::optional<double> value;
  double start = 0;
  double end = 0;
  std::string text;
  std::vector<std::string> variants;
  std::vector<std::string> variant_bytes;
  std::vector<std::string> phonetic;
  std::vector<WordSequence> sequences;
  bool filler = false;
};

HeardToken make_heard_token(const HeardWord& word);

// One possible placement of the history on the script.
struct Candidate {
  std::size_t start = 0;
  std::size_t end = 0;  // the last matched script word
  double score = 0;
  std::size_t matched = 0;
  std::size_t new_matched = 0;  // heard words of the latest batch taking part in a match
  std::size_t run = 0;          // longest stretch of consecutively matched script words
  double run_weight = 0;
};

enum class AlignOutcome : std::uint8_t { moved = 0, holding = 1, jumped_back = 2, lost = 3 };

struct AlignReport {
  bool rate_known = false;
  double rate = 0;  // words per second
  std::size_t position = 0;
  double confidence = 0;
  AlignOutcome outcome = AlignOutcome::moved;

  friend bool operator==(const AlignReport&, const AlignReport&) = default;
};

struct AlignerConfig {
  std::size_t history_limit = 10;
  std::size_t lookbehind = 15;
  std::size_t lookahead_words = 45;
  double fuzzy_min = 0.75;
  double phonetic_score = 0.85;
  double skip_word_penalty = 0.15;
  double skip_heard_cost = 0.1;
  double near_1 = 2, bonus_1 = 0.3;
  double near_2 = 5, bonus_2 = 0.18;
  double near_3 = 12, bonus_3 = 0.08;
  double far_start = 30;
  double far_slope = 0.02, far_floor = -0.5;
  double min_score = 0.45;
  double min_margin = 0.12;
  double weak_margin_factor = 2.0, weak_margin_penalty = 0.3;
  double miss_decay = 0.9;
  std::size_t back_min_distance = 8;
  std::size_t back_min_run = 4;
  double back_min_run_weight = 0.8;
  double back_near_margin = 0.15;
  std::size_t back_max_words = 120;
  double back_min_interval = 1.2;
  double lost_after = 6.0;
  double global_interval = 1.0;
  std::size_t relock_min_matched = 4;
  double relock_min_margin = 0.2;
  std::size_t reread_min_words = 4;
  std::size_t reread_far_words = 120, reread_far_min_words = 5;
  std::size_t reread_min_uncommon = 2;
  std::size_t common_min_count = 3;
  double common_fraction = 0.005;
  double rate_alpha = 0.1, rate_min = 1.5, rate_max = 5.0;
  double default_rate = 2.7;
  bool backtracking = false;
  bool strict_relock = false;
  bool reread_search = false;

  // The strictness (clamped to 0..1) tightens the window, the least score and the least margin.
  static AlignerConfig for_strictness(double strictness, bool backtracking, bool strict_relock, bool reread_search);
};

// The candidates, best first: higher score (within 1e-6 counting as equal), then nearer to the expected
// position, then the earlier end. Stable.
std::vector<Candidate> sorted(std::vector<Candidate> candidates, double expected);

// Edit-distance similarity of two byte strings: 1 - distance / longer length, or 0 when the distance is
// above floor((1 - min_similarity) x longer length). Stops as soon as the budget is exceeded.
double levenshtein_similarity(std::string_view a, std::string_view b, double min_similarity);

class ScriptAligner {
 public:
  ScriptAligner(ScriptWordIndex index, AlignerConfig config);

  // Aligns a batch of heard words; an empty batch returns the last report unchanged.
  AlignReport ingest(const std::vector<HeardWord>& words);

  // The reader moved the prompter: the aligner restarts at the position with an empty history.
  void relocate(std::size_t position, const AlignReport& report);
  // Seconds of audio without speech.
  void add_silence(double seconds);

  const ScriptWordIndex& index() const { return index_; }
  const AlignerConfig& config() const { return config_; }
  const AlignReport& last_report() const { return report_; }
  std::size_t position() const { return position_; }
  std::size_t history_size() const { return history_.size(); }
  const std::vector<bool>& uncommon() const { return uncommon_; }
  double silence_since_word() const { return silence_since_word_; }
  double silence_since_anchor() const { return silence_since_anchor_; }

 private:
  // One partial placement in the alignment table.
  struct Cell {
    bool filled = false;
    bool any_match = false;
    std::size_t start = 0, last = 0;
    double num = 0, den = 0, cost = 0;
    std::size_t matched = 0, new_matched = 0;
    std::size_t run = 0, best_run = 0;
    double run_weight = 0, best_run_weight = 0;
  };

  void update_rate(const std::vector<HeardWord>& words);
  double bonus(std::size_t start, double expected, bool whole) const;
  void exact_pass(std::size_t lo, std::size_t hi, std::size_t limit, std::size_t new_count, double expected,
                  bool whole);
  void alignment_pass(std::size_t lo, std::size_t hi, std::size_t limit, std::size_t new_count, double expected,
                      bool whole);
  void keep_candidate(const Candidate& candidate);
  std::optional<AlignOutcome> decide(const std::vector<Candidate>& ranked, double expected, double t, bool whole);
  bool reread(double t);
  void accept(std::size_t position, double t, double confidence, AlignOutcome outcome);

  ScriptWordIndex index_;
  AlignerConfig config_;
  std::vector<bool> uncommon_;
  std::vector<std::size_t> uncommon_before_;  // uncommon words before each index, for passage counts
  std::vector<bool> letters_only_;            // whether each word's normalised form is all letters
  std::vector<HeardToken> history_;
  std::size_t position_ = 0;
  double rate_ = 2.7;
  bool rate_known_ = false;
  std::optional<double> last_word_start_;
  std::optional<double> anchor_time_;
  double silence_since_word_ = 0;
  double silence_since_anchor_ = 0;
  std::optional<double> miss_start_;
  double last_back_time_;
  double last_global_time_;
  AlignReport report_;

  // Reused between ingests, so a batch allocates nothing per cell.
  std::vector<Cell> table_;
  std::vector<Candidate> candidates_;  // one per end, in the order ends were first met
  std::size_t window_lo_ = 0;
  std::vector<std::size_t> candidate_slot_;  // end - window_lo_ -> index into candidates_ + 1, 0 for none
  std::vector<bool> token_fuzzy_;
  std::vector<bool> token_letters_;
  std::vector<bool> token_you_know_;  // tokens r and r + 1 are "you" "know"
};

}  // namespace corvelin::voice
