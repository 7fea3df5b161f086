/*
 * Converts a ScriptAlignment to and from JSON. Reading goes key by key and stops at the first
 * value of the wrong type, while writing puts out each field, so a written record names all its
 * keys even when they hold defaults.
 */
#include "core/production/script_alignment.h"

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<ScriptAlignment, DecodeError> JsonCodec<ScriptAlignment>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  ScriptAlignment a;
  // These defaults have to match the struct's member initializers, or an empty object would no
  // longer equal a default ScriptAlignment.
  a.version = TRY(o.get_or<std::int64_t>("version", 0));
  a.engine = TRY(o.get_or<std::string>("engine", ""));
  a.transcript = TRY(o.get_or<std::string>("transcript", ""));
  a.transcriptWords = TRY(o.get_or<std::int64_t>("transcriptWords", 0));
  a.words = TRY(o.get_or<std::vector<std::int64_t>>("words", std::vector<std::int64_t>{}));
  a.substitutions =
      TRY(o.get_or<std::vector<std::vector<std::int64_t>>>("substitutions", std::vector<std::vector<std::int64_t>>{}));
  return a;
}

Json JsonCodec<ScriptAlignment>::write(const ScriptAlignment& a) {
  return Json::from(ObjOut()
                        .put("version", a.version)
                        .put("engine", a.engine)
                        .put("transcript", a.transcript)
                        .put("transcriptWords", a.transcriptWords)
                        .put("words", a.words)
                        .put("substitutions", a.substitutions));
}

}  // namespace corvelin
