#include "core/commands/edit_batch.h"

#include <utility>

namespace corvelin {

EditBatch EditBatch::create(std::string label, std::vector<EditCommand> commands) {
  EditBatch batch;
  batch.label = std::move(label);
  batch.author = "user";
  batch.commands = std::move(commands);
  return batch;
}

bool EditBatch::changes_media() const { return false; }

Result<EditBatch, DecodeError> JsonCodec<EditBatch>::read(const Json&) {
  return unexpected(DecodeError::create("not built yet"));
}

Json JsonCodec<EditBatch>::write(const EditBatch&) { return Json(); }

}  // namespace corvelin
