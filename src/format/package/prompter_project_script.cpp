/*
 * Copies the parts of a script that a snapshot keeps and converts the snapshot to and from JSON.
 * Reading takes one field after another from an Obj, and TRY returns the first error at once, so a
 * snapshot is built only when every field was read. Writing collects the fields in an ObjOut that
 * becomes the Json at the end. The JsonCodec members at the bottom forward to from_json and
 * to_json, so both routes give the same result.
 */
#include "format/package/prompter_project_script.h"

#include <fmt/format.h>

#include "core/json/containers.h"
#include "core/json/enum_words.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "format/package/recording_session.h"

namespace corvelin::format {

PrompterProjectScriptSnapshot PrompterProjectScriptSnapshot::create(const Script& script, Date captured_at) {
  return PrompterProjectScriptSnapshot{
      .version = current_version,
      .id = script.id,
      .friendly_name = script.friendly_name,
      .chapters = script.chapters,
      .source = script.source,
      .source_modified_at = script.modified,
      .captured_at = captured_at,
  };
}

Result<PrompterProjectScriptSnapshot, DecodeError> PrompterProjectScriptSnapshot::from_json(const Json& j) {
  Obj o = TRY(Obj::of(j));
  const std::int64_t version = TRY(o.req<std::int64_t>("version"));
  if (version != current_version)
    return unexpected(DecodeError::create(fmt::format("Unsupported project script version: {}", version)));
  Uuid id = TRY(o.req<Uuid>("id"));
  std::string friendly_name = TRY(o.req<std::string>("friendlyName"));
  std::vector<std::string> chapters = TRY(o.req<std::vector<std::string>>("chapters"));
  const ScriptSource source = TRY(o.req<ScriptSource>("source"));
  // An absent key and a null both give an empty optional here, but a value that is present and
  // malformed still fails the whole read.
  const std::optional<Date> source_modified_at = TRY(fractional_date_opt(o, "sourceModifiedAt"));
  const Date captured_at = TRY(fractional_date_req(o, "capturedAt"));
  return PrompterProjectScriptSnapshot{
      .version = version,
      .id = std::move(id),
      .friendly_name = std::move(friendly_name),
      .chapters = std::move(chapters),
      .source = source,
      .source_modified_at = source_modified_at,
      .captured_at = captured_at,
  };
}

Json PrompterProjectScriptSnapshot::to_json() const {
  ObjOut out;
  out.put("version", version)
      .put("id", id)
      .put("friendlyName", friendly_name)
      .put("chapters", chapters)
      .put("source", source)
      .put_json("capturedAt", captured_at.to_fractional_json());
  // Leaving the key out keeps the round trip exact, since from_json turns a missing key back into
  // an empty optional.
  if (source_modified_at) out.put_json("sourceModifiedAt", source_modified_at->to_fractional_json());
  return Json::from(std::move(out));
}

}  // namespace corvelin::format

namespace corvelin {

Result<format::PrompterProjectScriptSnapshot, DecodeError> JsonCodec<format::PrompterProjectScriptSnapshot>::read(
    const Json& j) {
  return format::PrompterProjectScriptSnapshot::from_json(j);
}

Json JsonCodec<format::PrompterProjectScriptSnapshot>::write(const format::PrompterProjectScriptSnapshot& snapshot) {
  return snapshot.to_json();
}

}  // namespace corvelin
