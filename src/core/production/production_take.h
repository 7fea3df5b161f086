#pragma once
// A take: one recorded reading of a script, with the media it produced, its status, where the
// prompter stood while it ran, the marks set during it, and how its heard words line up with the
// script. Times inside a take are take time, measured from the take's start.
//
// Takes can be large (a prompter sample several times a second), but they are kept as plain values:
// copied deeply with the project and compared field by field.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/production/script_alignment.h"
#include "core/time/time.h"

namespace corvelin {

enum class ProductionTakeStatus { good, rejected };

template <>
struct EnumWords<ProductionTakeStatus> {
  static constexpr std::string_view type_name = "ProductionTakeStatus";
  static constexpr std::array words = {
      EnumWord<ProductionTakeStatus>{ProductionTakeStatus::good, "good"},
      EnumWord<ProductionTakeStatus>{ProductionTakeStatus::rejected, "rejected"},
  };
};

// How the prompter samples' word positions were obtained.
enum class ProductionTakePrompterWords { calibrated, proportional };

template <>
struct EnumWords<ProductionTakePrompterWords> {
  static constexpr std::string_view type_name = "ProductionTakePrompterWords";
  static constexpr std::array words = {
      EnumWord<ProductionTakePrompterWords>{ProductionTakePrompterWords::calibrated, "calibrated"},
      EnumWord<ProductionTakePrompterWords>{ProductionTakePrompterWords::proportional, "proportional"},
  };
};

enum class ProductionTakeMarkKind { retake, cue, manual, chapter };

template <>
struct EnumWords<ProductionTakeMarkKind> {
  static constexpr std::string_view type_name = "ProductionTakeMarkKind";
  static constexpr std::array words = {
      EnumWord<ProductionTakeMarkKind>{ProductionTakeMarkKind::retake, "retake"},
      EnumWord<ProductionTakeMarkKind>{ProductionTakeMarkKind::cue, "cue"},
      EnumWord<ProductionTakeMarkKind>{ProductionTakeMarkKind::manual, "manual"},
      EnumWord<ProductionTakeMarkKind>{ProductionTakeMarkKind::chapter, "chapter"},
  };
};

struct ProductionTakeMark {
  Time time;
  ProductionTakeMarkKind kind = ProductionTakeMarkKind::manual;
  std::string name;
  std::optional<std::string> note;

  friend bool operator==(const ProductionTakeMark&, const ProductionTakeMark&) = default;
};

// The prompter's state at one moment of a take.
struct ProductionTakePrompterSample {
  Time time;
  double progress = 0.0;                // scroll progress
  std::optional<std::int64_t> chapter;  // index of the chapter on show
  bool playing = false;                 // whether the prompter was scrolling
  std::optional<double> wpm;            // scroll speed in words a minute
  std::optional<std::int64_t> word;     // position in the script's word list at the reading point

  friend bool operator==(const ProductionTakePrompterSample&, const ProductionTakePrompterSample&) = default;
};

// How the take read one line of its script.
struct ProductionTakeReading {
  std::string line;  // id of the script line
  Time start;
  Time end;
  std::int64_t firstTranscriptWord = 0;  // positions in the take's transcript
  std::int64_t lastTranscriptWord = 0;
  std::int64_t matched = 0;      // script words read as written
  std::int64_t dropped = 0;      // script words left out
  std::int64_t added = 0;        // heard words the script does not have
  std::int64_t substituted = 0;  // script words read as another word

  friend bool operator==(const ProductionTakeReading&, const ProductionTakeReading&) = default;
};

struct ProductionTake {
  std::string id;
  std::string name;
  std::vector<std::string> mediaIDs;        // the project's media items recorded in this take, in order
  std::optional<std::string> voiceMediaID;  // the media item whose sound carries the voice
  std::optional<std::string> script;        // id of the script read
  std::optional<std::int64_t> chapter;      // index of the chapter read
  std::int64_t take = 0;                    // the take's number
  ProductionTakeStatus status = ProductionTakeStatus::good;
  std::optional<std::int64_t> retakeOf;  // number of the take this one does again
  Time duration;
  std::optional<std::string> recording;
  std::optional<std::int64_t> segment;
  std::vector<ProductionTakePrompterSample> prompter;
  std::optional<ProductionTakePrompterWords> prompterWords;
  std::vector<ProductionTakeMark> marks;
  std::optional<ScriptAlignment> alignment;
  std::vector<ProductionTakeReading> readings;

  friend bool operator==(const ProductionTake&, const ProductionTake&) = default;
};

// A "kind" that does not read gives manual.
template <>
struct JsonCodec<ProductionTakeMark> {
  static Result<ProductionTakeMark, DecodeError> read(const Json& j);
  static Json write(const ProductionTakeMark& m);
};

// "playing" missing or null reads as false and is always written.
template <>
struct JsonCodec<ProductionTakePrompterSample> {
  static Result<ProductionTakePrompterSample, DecodeError> read(const Json& j);
  static Json write(const ProductionTakePrompterSample& s);
};

// Read in the order start, firstTranscriptWord, line, end, lastTranscriptWord, ...: a missing "end"
// is the start just read, a missing "lastTranscriptWord" the first word just read.
template <>
struct JsonCodec<ProductionTakeReading> {
  static Result<ProductionTakeReading, DecodeError> read(const Json& j);
  static Json write(const ProductionTakeReading& r);
};

// "id" is required; a missing "name" is the id. "status" falls back to good and "prompterWords" to
// absent when they do not read.
template <>
struct JsonCodec<ProductionTake> {
  static Result<ProductionTake, DecodeError> read(const Json& j);
  static Json write(const ProductionTake& t);
};

}  // namespace corvelin
