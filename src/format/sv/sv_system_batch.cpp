/*
 * Builds a batch as usual, then sets its author to the coordinator's background author, leaving
 * the other fields as created.
 */
#include "format/sv/sv_system_batch.h"

#include "core/commands/edit_batch.h"
#include "core/coordinator/project_coordinator.h"

namespace corvelin::format {

EditBatch system_batch(std::string label, std::vector<EditCommand> commands) {
  EditBatch batch = EditBatch::create(std::move(label), std::move(commands));
  batch.author = ProjectCoordinator::background_author;
  return batch;
}

}  // namespace corvelin::format
