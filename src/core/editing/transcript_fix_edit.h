#pragma once
// Rewriting a caption made from speech after its words were fixed in the transcript. The
// setTranscriptWords command (editing::set_transcript_words in edit_operations.h) stores the fix on the media
// item and then passes every caption that shows the fixed stretch through here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/text_content.h"
#include "core/script/transcript_fixes.h"

namespace corvelin {

// A caption's new words, text and clip name.
struct FixedCaption {
  std::vector<TimedWord> words;
  std::string text;
  std::string name;

  friend bool operator==(const FixedCaption&, const FixedCaption&) = default;
};

// The caption with one change per word applied: kept words keep their text, replaced words take the
// new text and removed words go. A word whose text holds several words is split into that many timed
// words sharing its time by character count. Line breaks of the caption's text are carried over only
// when it has exactly one word per text word (a break before a removed word moves to the next kept
// one, while a kept word with no text takes its break with it); otherwise the new text is one line.
// None when no word is left. Words without a change are kept.
std::optional<FixedCaption> fix_caption_words(const std::vector<TimedWord>& words, std::string_view text,
                                              const std::vector<WordChange>& changes);

}  // namespace corvelin
