#pragma once
// A script prepared for recording: its text split into chapters and lines, with cues placed in it.
//
// Chapters, lines and cues point into the script's word list by position. That list is not stored;
// whoever builds a script fills the positions so that each line's words follow the previous line's.
// Reading never relates one field to another: positions and counts are kept exactly as read.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/time/date.h"

namespace corvelin {

enum class ProductionScriptCueKind { pause, camera, action, speed, custom, direction };

template <>
struct EnumWords<ProductionScriptCueKind> {
  static constexpr std::string_view type_name = "ProductionScriptCueKind";
  static constexpr std::array words = {
      EnumWord<ProductionScriptCueKind>{ProductionScriptCueKind::pause, "pause"},
      EnumWord<ProductionScriptCueKind>{ProductionScriptCueKind::camera, "camera"},
      EnumWord<ProductionScriptCueKind>{ProductionScriptCueKind::action, "action"},
      EnumWord<ProductionScriptCueKind>{ProductionScriptCueKind::speed, "speed"},
      EnumWord<ProductionScriptCueKind>{ProductionScriptCueKind::custom, "custom"},
      EnumWord<ProductionScriptCueKind>{ProductionScriptCueKind::direction, "direction"},
  };
};

struct ProductionScriptChapter {
  std::int64_t index = 0;  // the chapter's number; lines, cues, takes and samples name chapters by it
  std::string id;
  std::string title;
  std::int64_t firstLine = 0;  // position in the script's lines
  std::int64_t lineCount = 0;
  std::int64_t firstWord = 0;  // position in the script's word list
  std::int64_t wordCount = 0;

  friend bool operator==(const ProductionScriptChapter&, const ProductionScriptChapter&) = default;
};

struct ProductionScriptLine {
  std::string id;
  std::int64_t chapter = 0;  // the index of the chapter holding the line
  std::int64_t paragraph = 0;
  std::string text;
  std::int64_t firstWord = 0;  // position in the script's word list
  std::int64_t wordCount = 0;

  friend bool operator==(const ProductionScriptLine&, const ProductionScriptLine&) = default;
};

struct ProductionScriptCue {
  std::string id;
  std::int64_t chapter = 0;
  ProductionScriptCueKind kind = ProductionScriptCueKind::custom;
  std::string text;
  std::optional<std::string> line;  // id of the line the cue stands in
  std::int64_t beforeWord = 0;      // position in the script's word list

  friend bool operator==(const ProductionScriptCue&, const ProductionScriptCue&) = default;
};

struct ProductionScript {
  std::string id;
  std::string name = "Script";
  std::optional<std::string> source;
  std::optional<std::string> sourceID;
  std::optional<Date> capturedAt;
  // Version of the derived text form (chapters, lines, cues, word positions); 1 is current.
  std::int64_t textVersion = 1;
  std::vector<ProductionScriptChapter> chapters;
  std::vector<ProductionScriptLine> lines;
  std::vector<ProductionScriptCue> cues;

  // The first line with this id, or null.
  const ProductionScriptLine* line(std::string_view id) const;
  // The first chapter with this index, or null.
  const ProductionScriptChapter* chapter(std::int64_t index) const;
  // The word count as the lines record it: the last line's firstWord plus its wordCount, 0 without
  // lines. Only as good as the stored positions; the lines are not scanned.
  std::int64_t word_count() const;

  friend bool operator==(const ProductionScript&, const ProductionScript&) = default;
};

// Every key of a chapter and of a line is required.
template <>
struct JsonCodec<ProductionScriptChapter> {
  static Result<ProductionScriptChapter, DecodeError> read(const Json& j);
  static Json write(const ProductionScriptChapter& c);
};

template <>
struct JsonCodec<ProductionScriptLine> {
  static Result<ProductionScriptLine, DecodeError> read(const Json& j);
  static Json write(const ProductionScriptLine& l);
};

// A "kind" that is missing or not one of the words (other letter case included) reads as custom.
template <>
struct JsonCodec<ProductionScriptCue> {
  static Result<ProductionScriptCue, DecodeError> read(const Json& j);
  static Json write(const ProductionScriptCue& c);
};

// A missing "id" gets a fresh "scr" identifier at each read; written back, it stays.
template <>
struct JsonCodec<ProductionScript> {
  static Result<ProductionScript, DecodeError> read(const Json& j);
  static Json write(const ProductionScript& s);
};

}  // namespace corvelin
