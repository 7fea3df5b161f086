#pragma once
// The take texts every Script tool starts from (each take's words in take time, its alignment with its
// Script and the readings of its lines), and the lookups that read a request's Script, chapter and line IDs.
//
// Take texts are built once per request, never changed, and shared by the candidates, stretches, picks and
// cuts made from them. They stay on the thread that made them.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "core/production/production.h"
#include "core/production/script_alignment.h"
#include "core/result.h"
#include "core/script/script_aligner.h"

namespace corvelin {

struct Project;

namespace seams {
class AnalysisSource;
}

struct ScriptToolsTakeText {
  ProductionTake take;
  ProductionScript script;
  std::vector<ScriptAlignerWord> words;  // take time; empty when only a stored alignment was left
  ScriptAlignment alignment;
  std::vector<ProductionTakeReading> readings;
  std::set<std::int64_t> substitution_starts;

  // The texts of words first to last (both included) joined by one blank; empty when the range does not
  // fit the words.
  std::string said(std::int64_t first, std::int64_t last) const;
};

using SharedTakeText = std::shared_ptr<const ScriptToolsTakeText>;

struct ScriptToolsTexts {
  std::vector<SharedTakeText> takes;  // production order
  std::vector<std::string> missing;   // voice media without a transcript, once per take that needed one
};

namespace script_tools {

// One take text per usable take. A fresh alignment lives only in the take text: nothing is written back.
ScriptToolsTexts texts(const Project& project, seams::AnalysisSource& analysis);

// The Script the name gives (ID or name, first in production order), else every Script some take was
// recorded against.
Result<std::vector<ProductionScript>, ServiceError> scripts(const Production& production,
                                                            const std::optional<std::string>& name);

// The zero-based chapter of "ch2", "2" or "+2"; none for no text or a blank one.
Result<std::optional<std::int64_t>, ServiceError> chapter_index(const std::optional<std::string>& text);

// Every ID must be a line of one of the Scripts, case included.
Result<void, ServiceError> check_lines(const std::optional<std::vector<std::string>>& lines,
                                       const std::vector<ProductionScript>& scripts);

}  // namespace script_tools
}  // namespace corvelin
