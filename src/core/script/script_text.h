#pragma once
// Script text: reads the chapter texts a presenter reads from the prompter (plain text with a little
// markdown and bracketed stage directions) into chapters, spoken lines and cues, with ids that depend
// only on the text and one word index counted over the whole script.
//
// The word split here is the one the whole system counts and matches script words with. Everything
// is a pure function and never fails: text that matches no rule stays text. Positions and lengths
// count characters (Unicode scalar values), never bytes; ill-formed UTF-8 reads as U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/production/production_script.h"

namespace corvelin {

// A cue found in one cleaned source line.
struct ScriptTextFoundCue {
  std::string text;
  std::size_t position = 0;  // characters of the cleaned line before the cue
  ProductionScriptCueKind kind = ProductionScriptCueKind::custom;

  friend bool operator==(const ScriptTextFoundCue&, const ScriptTextFoundCue&) = default;
};

// One sentence of a cleaned source line.
struct ScriptTextSentence {
  std::string text;       // trimmed of blank characters
  std::size_t start = 0;  // first character after the leading spaces and tabs
  std::size_t end = 0;    // the boundary that closes it, one past its last character

  friend bool operator==(const ScriptTextSentence&, const ScriptTextSentence&) = default;
};

// What a split gives: chapters, lines and cues of one script.
struct ScriptTextSplit {
  std::vector<ProductionScriptChapter> chapters;
  std::vector<ProductionScriptLine> lines;
  std::vector<ProductionScriptCue> cues;

  friend bool operator==(const ScriptTextSplit&, const ScriptTextSplit&) = default;
};

// The cleaned line and the cues taken out of it, in order.
struct ScriptTextCues {
  std::string text;
  std::vector<ScriptTextFoundCue> cues;

  friend bool operator==(const ScriptTextCues&, const ScriptTextCues&) = default;
};

namespace script_text {

// One chapter per text, in order; lines are the sentences that hold a word, cues the bracketed
// directions, each placed before a script-wide word index.
ScriptTextSplit split(const std::vector<std::string>& chapter_texts);

// FNV-1a 64 over the UTF-8 bytes of every text, each followed by a zero byte; 16 hex digits.
std::string fingerprint(const std::vector<std::string>& texts);

// The words of a text: runs of letters, digits and apostrophes (with the combining marks attached to
// them), apostrophes stripped from both ends, kept when they hold a letter or digit.
std::vector<std::string> words(std::string_view text);

// A chapter title: texts over 60 characters are cut to 59, trimmed, and end in "…".
std::string title(std::string_view text);

// The steps of a split, each on one source line.
std::string strip_markdown(std::string_view line);
ScriptTextCues extract_cues(std::string_view line);
ProductionScriptCueKind cue_kind(std::string_view text);
std::vector<ScriptTextSentence> sentences(std::string_view line);
// Every run of two or more space characters becomes one space; a single one stays as it is.
std::string collapse_spaces(std::string_view text);

}  // namespace script_text

// The script's words: the words of each line's text, line after line, so that a consistent script
// holds each word at the index its line's firstWord gives it.
std::vector<std::string> words(const ProductionScript& script);

}  // namespace corvelin
