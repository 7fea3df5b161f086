/*
 * Builds an edit batch, tells whether one of its commands adds, updates or removes media, and
 * converts a batch to and from JSON. Reading unwraps the fields one after another with TRY, so the
 * first field that fails ends the read with its error and no half-read batch gets out.
 */
#include "core/commands/edit_batch.h"

#include <algorithm>
#include <utility>

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

EditBatch EditBatch::create(std::string label, std::vector<EditCommand> commands) {
  EditBatch batch;
  batch.label = std::move(label);
  batch.author = "user";
  batch.commands = std::move(commands);
  return batch;
}

// Looks only at which alternative each command holds, not at its arguments. An empty batch
// therefore gives false, and so does one that only places media, since PlaceMediaArgs is not among
// the three.
bool EditBatch::changes_media() const {
  return std::any_of(commands.begin(), commands.end(), [](const EditCommand& c) {
    return std::holds_alternative<AddMediaArgs>(c.value) || std::holds_alternative<UpdateMediaArgs>(c.value) ||
           std::holds_alternative<RemoveMediaArgs>(c.value);
  });
}

Result<EditBatch, DecodeError> JsonCodec<EditBatch>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  EditBatch batch;
  batch.label = TRY(o.get_or<std::string>("label", "Edit"));
  batch.author = TRY(o.get_or<std::string>("author", "user"));
  batch.commands = TRY(o.req<std::vector<EditCommand>>("commands"));
  batch.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  batch.idempotencyKey = TRY(o.opt<std::string>("idempotencyKey"));
  return batch;
}

Json JsonCodec<EditBatch>::write(const EditBatch& batch) {
  return Json::from(ObjOut()
                        .put("label", batch.label)
                        .put("author", batch.author)
                        .put("commands", batch.commands)
                        .put_opt("expectedRevision", batch.expectedRevision)
                        .put_opt("idempotencyKey", batch.idempotencyKey));
}

}  // namespace corvelin
