#pragma once
// The JSON Schema of an edit batch, served to agents and read by the command validator. The document is
// built afresh on every call from three tables that are built once per process, by whichever thread
// first asks, and only read afterwards.

#include <vector>

#include "api/schema/catalogue.h"
#include "core/json/json_value.h"

namespace corvelin::command_schema {

// The whole document: the batch object with "$defs", "$schema" and "title".
JSONValue document();
// The batch object (closed, "commands" required) with the shared definitions under "$defs".
JSONValue batch();
// label, author, commands, expectedRevision, idempotencyKey and dryRun.
JSONObject batch_properties();
// The union of every catalogue command: a "oneOf" with one alternative per entry, in catalogue order.
JSONValue edit_command();
// One command's alternative: a closed object whose one required member is the command's name.
JSONValue command_schema(const Entry& entry);

// The catalogue, in CommandCase order.
const std::vector<Entry>& entries();
// The shared definitions by name, served as "$defs"; "$ref" and patch markers name them.
const JSONObject& definitions();
// The models that only merge patches name; never served.
const JSONObject& patch_models();

}  // namespace corvelin::command_schema
