/*
 * Turns a script into its library document and back, and the document into JSON text and back. For
 * a save, from merges the script with the stored document and encode writes the result; for a
 * load, decode parses the bytes, from_json checks each field and to_script drops what a Script
 * does not carry. The JSON codec at the end uses the same two functions, so there is one
 * definition of the format.
 */
#include "format/script/native_script.h"

#include <fmt/format.h>

#include "core/json/containers.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::format {

NativeScript NativeScript::from(const Script& script, std::optional<std::string> source_file,
                                const std::optional<NativeScript>& existing, std::optional<std::string> camera_hub_guid,
                                Date now) {
  NativeScript document{
      .id = script.id,
      .friendly_name = script.friendly_name,
      .chapters = script.chapters,
      .index = script.index,
      .created_at = now,
      .modified_at = now,
      .source_file = std::move(source_file),
      .storage_revision = Uuid::new_v4(),
      .camera_hub_guid = std::move(camera_hub_guid),
  };
  // Without a stored document the tags, notes and folder stay empty.
  if (existing) {
    document.created_at = existing->created_at;
    document.tags = existing->tags;
    document.notes = existing->notes;
    document.folder = existing->folder;
    // The test is for a missing value, not an empty one: a passed empty string counts as given and
    // replaces the stored text. The same holds for the GUID below.
    if (!document.source_file) document.source_file = existing->source_file;
    if (!document.camera_hub_guid) document.camera_hub_guid = existing->camera_hub_guid;
  }
  return document;
}

// Tags, notes, source file and revision are left behind here, which is why a save has to fetch
// them again from the stored document.
Script NativeScript::to_script() const {
  return Script{
      .id = id,
      .friendly_name = friendly_name,
      .chapters = chapters,
      .index = index,
      .created = created_at,
      .modified = modified_at,
      .folder = folder,
      .camera_hub_guid = camera_hub_guid,
      .source = ScriptSource::local,
  };
}

// The first field that fails ends the read with its error, so the order below decides which
// problem is reported. Keys not asked for are ignored and, having no field here, are gone after
// the next save.
Result<NativeScript, DecodeError> NativeScript::from_json(const Json& j) {
  Obj o = TRY(Obj::of(j));
  Uuid id = TRY(o.req<Uuid>("id"));
  std::string friendly_name = TRY(o.req<std::string>("friendlyName"));
  std::vector<std::string> chapters = TRY(o.req<std::vector<std::string>>("chapters"));
  const std::int64_t index = TRY(o.req<std::int64_t>("index"));
  // Read with date rather than req, so that a failure carries an empty path instead of the key.
  const Date created_at = TRY(date(o, "createdAt"));
  const Date modified_at = TRY(date(o, "modifiedAt"));
  std::optional<std::string> source_file = TRY(o.opt<std::string>("sourceFile"));
  std::vector<std::string> tags = TRY(o.req<std::vector<std::string>>("tags"));
  std::string notes = TRY(o.req<std::string>("notes"));
  // The revision may be missing, but text that is present and is not a UUID fails the whole
  // document.
  std::optional<Uuid> storage_revision = TRY(o.opt<Uuid>("storageRevision"));
  std::optional<std::string> folder = TRY(o.opt<std::string>("folder"));
  std::optional<std::string> camera_hub_guid = TRY(o.opt<std::string>("cameraHubGUID"));
  return NativeScript{
      .id = std::move(id),
      .friendly_name = std::move(friendly_name),
      .chapters = std::move(chapters),
      .index = index,
      .created_at = created_at,
      .modified_at = modified_at,
      .source_file = std::move(source_file),
      .tags = std::move(tags),
      .notes = std::move(notes),
      .storage_revision = std::move(storage_revision),
      .folder = std::move(folder),
      .camera_hub_guid = std::move(camera_hub_guid),
  };
}

// The keys come out sorted in the text, so the order of these calls does not show. An empty
// optional leaves its key out instead of writing null. Dates lose their fraction of a second, so a
// document with finer dates does not read back equal.
Json NativeScript::to_json() const {
  return Json::from(ObjOut()
                        .put("id", id)
                        .put("friendlyName", friendly_name)
                        .put("chapters", chapters)
                        .put("index", index)
                        .put_json("createdAt", created_at.to_iso_json())
                        .put_json("modifiedAt", modified_at.to_iso_json())
                        .put_opt("sourceFile", source_file)
                        .put("tags", tags)
                        .put("notes", notes)
                        .put_opt("storageRevision", storage_revision)
                        .put_opt("folder", folder)
                        .put_opt("cameraHubGUID", camera_hub_guid));
}

std::string NativeScript::encode() const { return to_string_escaping_slashes(to_json(), true); }

// Broken JSON and a wrong field look the same to the caller; from_json gives the reason for the
// latter.
std::optional<NativeScript> NativeScript::decode(std::string_view bytes) {
  auto json = parse_bytes(bytes);
  if (!json) return std::nullopt;
  auto document = from_json(*json);
  if (!document) return std::nullopt;
  return std::move(document).value();
}

Result<Date, DecodeError> date(const Obj& o, std::string_view key) {
  // A missing key gives a null pointer and an explicit null gives a Json value, so both are
  // checked to end in the same error.
  const Json* v = o.raw(key);
  if (!v || v->is_null()) return unexpected(DecodeError::create(fmt::format("no value for key \"{}\"", key)));
  return Date::from_iso_json(*v);
}

}  // namespace corvelin::format

namespace corvelin {

// A change to the format belongs in from_json and to_json, which this pair and encode and decode
// share.
Result<format::NativeScript, DecodeError> JsonCodec<format::NativeScript>::read(const Json& j) {
  return format::NativeScript::from_json(j);
}

Json JsonCodec<format::NativeScript>::write(const format::NativeScript& document) { return document.to_json(); }

}  // namespace corvelin
