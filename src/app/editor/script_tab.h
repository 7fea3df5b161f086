#pragma once
// The Script tab's decisions that are not drawing: the word count, the state of the captions button, the
// speech-model download as the status note reads it, the corrected word under the pointer, and the stretch
// and prompt that "B-roll for this" opens the Create panel on.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "app/transcript/status.h"
#include "core/time/time.h"

namespace corvelin::app::transcript {
struct ReadingLayout;
struct Words;
}  // namespace corvelin::app::transcript
namespace corvelin::app::transcript::model_download {
class ModelPrompt;
}

namespace corvelin::app::editor {

// "{} words", also for one; "No words yet" without any.
std::string word_count_text(std::size_t words);

enum class CaptionsClick { none, add, remove };

struct CaptionsButton {
  std::string id;
  std::string label;
  std::string tooltip;
  bool live = true;  // else held in the disabled look
  CaptionsClick click = CaptionsClick::none;

  friend bool operator==(const CaptionsButton&, const CaptionsButton&) = default;
};

CaptionsButton captions_button(bool making, std::size_t caption_clips, std::size_t words);

// The download as the note reads it: none when none runs, its whole percent once both byte counts are known.
std::optional<transcript::Download> download_status(const transcript::model_download::ModelPrompt& prompt);

// The corrected word at a point of the layout (x from the view's left, y from the text's top); none over
// a word never fixed or no word.
std::optional<std::size_t> fixed_word_at(const transcript::ReadingLayout& layout, const transcript::Words& words,
                                         double x, double y);

// What "B-roll for this" opens the Create panel on: the words' text, where they start and how long they last.
struct WordsAsk {
  std::string prompt;
  Time start;
  Time length;

  friend bool operator==(const WordsAsk&, const WordsAsk&) = default;
};

// The Create panel's B-roll ask over the selected words (in either order), none when a bound is out of range.
std::optional<WordsAsk> broll_ask(const transcript::Words& words, std::pair<std::size_t, std::size_t> selection);

}  // namespace corvelin::app::editor
