#pragma once
// The unit of every change to a project: a labelled, ordered list of edit commands applied as one step,
// so that one undo takes the whole batch back.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/commands/edit_command.h"
#include "core/json/json_codec.h"

namespace corvelin {

struct EditBatch {
  // The step's name as the user sees it: undo and redo steps and history entries carry it.
  std::string label{};
  // Who made the batch: "user", "system" for the application's own background edits, or an agent's name.
  std::string author{};
  std::vector<EditCommand> commands{};  // applied in list order; may be empty
  // The revision the author based the batch on; absent applies to whatever revision is current.
  std::optional<std::int64_t> expectedRevision{};
  // A repeated submission with the same key returns the first submission's result.
  std::optional<std::string> idempotencyKey{};

  // The given label and commands, author "user", no expected revision and no key.
  static EditBatch create(std::string label, std::vector<EditCommand> commands);

  // True when a command adds, changes or removes a media item.
  bool changes_media() const;

  friend bool operator==(const EditBatch&, const EditBatch&) = default;
};

// As JSON: "label" (default "Edit") and "author" (default "user") texts, "commands" required list,
// "expectedRevision" optional integer, "idempotencyKey" optional text; other keys are ignored. Absent
// optionals are left out when writing.
template <>
struct JsonCodec<EditBatch> {
  static Result<EditBatch, DecodeError> read(const Json& j);
  static Json write(const EditBatch& batch);
};

}  // namespace corvelin
