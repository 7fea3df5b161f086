/*
 * Turns a package's project document from JSON text into records and back, and keeps it on disk.
 * Decoding runs a size check, the parse and then from_json, which relies on the JsonCodec
 * specializations at the end for the nested objects; the first error on that path is returned.
 * Encoding starts from to_json. The store puts file access around the codec and keeps no state of
 * its own, so the next recording number is worked out from the folder's entries at each call.
 */
#include "format/package/prompter_project.h"

#include <functional>
#include <limits>
#include <set>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/package_modes.h"
#include "core/files/read_whole_file.h"
#include "core/json/containers.h"
#include "core/json/number_text.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"
#include "format/package/package_layout.h"
#include "format/package/recording_session.h"

namespace corvelin::format {

namespace fs = std::filesystem;

namespace {

// Both ends are accepted, so 0 and 4 are refused. A record keeps the version it was read with and
// to_json writes that number back: a version 1 document stays at 1 until a caller changes the
// field.
constexpr std::int64_t kOldestVersion = 1;
constexpr std::int64_t kNewestVersion = 3;

// The cap is checked before parsing, so an oversized document costs no parse.
template <class T>
Result<T, DecodeError> decode_capped(std::string_view bytes, std::size_t cap) {
  // Exactly cap bytes still pass. load_metadata depends on this check: it asks for up to cap + 1
  // bytes, so a much larger file arrives as 1,048,577 bytes and is refused here instead of being
  // parsed as a cut-off document.
  if (bytes.size() > cap) return unexpected(DecodeError::create("The file is too large (EFBIG)."));
  const Json json = TRY(parse_bytes(bytes));
  return T::from_json(json);
}

}  // namespace

Result<PrompterProjectMetadata, DecodeError> PrompterProjectMetadata::from_json(const Json& j) {
  Obj o = TRY(Obj::of(j));
  const std::int64_t version = TRY(o.req<std::int64_t>("version"));
  if (version < kOldestVersion || version > kNewestVersion)
    return unexpected(DecodeError::create(fmt::format("Unsupported Scrivala project version: {}", version)));
  Uuid id = TRY(o.req<Uuid>("id"));
  std::string title = TRY(o.req<std::string>("title"));
  const Date created_at = TRY(fractional_date_req(o, "createdAt"));
  const Date modified_at = TRY(fractional_date_req(o, "modifiedAt"));
  std::string created_with = TRY(o.req<std::string>("createdWith"));
  const auto state = TRY(o.req<PrompterProjectMetadataState>("state"));
  // The defaults become part of the record, so a document without these two keys gains them when
  // it is written again: "origin" as "recording" and "artifacts" with an empty backdrop list.
  const auto origin = TRY(o.get_or<PrompterProjectMetadataOrigin>("origin", PrompterProjectMetadataOrigin::recording));
  auto artifacts = TRY(o.get_or<PrompterProjectMetadataArtifacts>("artifacts", PrompterProjectMetadataArtifacts{}));
  auto script_ref = TRY(o.opt<PrompterProjectMetadataScriptReference>("scriptRef"));
  const std::optional<bool> quick_capture = TRY(o.opt<bool>("quickCapture"));
  auto recordings = TRY(o.opt<std::vector<PrompterProjectMetadataRecordingReference>>("recordings"));
  const std::optional<Date> last_exported_at = TRY(fractional_date_opt(o, "lastExportedAt"));
  return PrompterProjectMetadata{
      .version = version,
      .id = std::move(id),
      .title = std::move(title),
      .created_at = created_at,
      .modified_at = modified_at,
      .created_with = std::move(created_with),
      .state = state,
      .origin = origin,
      .artifacts = std::move(artifacts),
      .script_ref = std::move(script_ref),
      .quick_capture = quick_capture,
      .recordings = std::move(recordings),
      .last_exported_at = last_exported_at,
  };
}

// The order of the puts does not decide the order in the file, since the encoded text has its keys
// in byte order. Dates need their fractional form to match the readers in from_json.
Json PrompterProjectMetadata::to_json() const {
  ObjOut out;
  out.put("version", version)
      .put("id", id)
      .put("title", title)
      .put_json("createdAt", created_at.to_fractional_json())
      .put_json("modifiedAt", modified_at.to_fractional_json())
      .put("createdWith", created_with)
      .put("state", state)
      .put("origin", origin)
      .put("artifacts", artifacts)
      .put_opt("scriptRef", script_ref)
      .put_opt("quickCapture", quick_capture)
      .put_opt("recordings", recordings);
  if (last_exported_at) out.put_json("lastExportedAt", last_exported_at->to_fractional_json());
  return Json::from(std::move(out));
}

Result<PrompterProjectMetadata, DecodeError> PrompterProjectCodec::decode_metadata(std::string_view bytes) {
  return decode_capped<PrompterProjectMetadata>(bytes, metadata_size_cap);
}

std::string PrompterProjectCodec::encode_metadata(const PrompterProjectMetadata& metadata) {
  return to_string_escaping_slashes(metadata.to_json(), true);
}

Result<PrompterProjectScriptSnapshot, DecodeError> PrompterProjectCodec::decode_script(std::string_view bytes) {
  return decode_capped<PrompterProjectScriptSnapshot>(bytes, script_size_cap);
}

std::string PrompterProjectCodec::encode_script(const PrompterProjectScriptSnapshot& snapshot) {
  return to_string_escaping_slashes(snapshot.to_json(), true);
}

std::optional<PrompterProjectMetadata> PrompterProjectStore::load_metadata(const fs::path& package) {
  // One byte past the cap is enough to know the file is too large; a huge file is never read whole.
  auto bytes = read_file_up_to(PrompterProjectLayout{standardized(package)}.project(),
                               PrompterProjectCodec::metadata_size_cap + 1);
  if (!bytes) return std::nullopt;
  auto metadata = PrompterProjectCodec::decode_metadata(*bytes);
  // Too many bytes, broken JSON, an unsupported version and a missing required key all end here as
  // none. A caller that must tell them apart has to call decode_metadata itself.
  if (!metadata) return std::nullopt;
  return std::move(metadata).value();
}

Result<void, std::error_code> PrompterProjectStore::write(const PrompterProjectMetadata& metadata,
                                                          const fs::path& package) {
  const fs::path root = standardized(package);
  std::error_code ec;
  // The folder has to exist before the atomic write can place a file in it, and a failure here
  // returns before the project file is touched.
  make_package_folders(root, ec);
  if (ec) return unexpected(ec);
  return write_atomically(PrompterProjectCodec::encode_metadata(metadata), PrompterProjectLayout{root}.project());
}

std::string PrompterProjectStore::next_recording_directory_name(const fs::path& package) {
  const fs::path folder = PrompterProjectLayout{standardized(package)}.recordings_directory();
  // Sorted from high to low, so the search below starts with the highest number and gaps are not
  // filled: rec-001, rec-002 and rec-005 lead to 6, not 3.
  std::set<std::int64_t, std::greater<>> in_use;
  std::error_code ec;
  // The error_code overloads report instead of throwing. When the folder is missing, the
  // constructor sets ec, the body is not entered and the set stays empty.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = utf8::lossy(it->path().filename().native());
    if (name.empty() || name.front() == '.' || !name.starts_with("rec-")) continue;
    // substr(4) drops "rec-", and a rest that is not a number is ignored. The kind of entry is not
    // looked at, so a plain file named rec-004 reserves 4 as a folder would.
    if (const auto number = parse_decimal_i64(std::string_view(name).substr(4), true)) in_use.insert(*number);
  }
  // The number after the highest in use. A number that cannot be increased, or whose successor is
  // itself in use (only possible next to the largest number), is passed over, so the answer never
  // overflows and never names a folder that exists.
  for (const std::int64_t number : in_use) {
    // The test for the largest value comes first, because number + 1 would be signed overflow for
    // it. With 9223372036854775807, 9223372036854775806 and 7 in use, the first has no successor,
    // the second has a taken one, and 7 gives 8.
    if (number != std::numeric_limits<std::int64_t>::max() && !in_use.contains(number + 1))
      return PrompterProjectLayout::recording_directory_name(number + 1);
  }
  // Reached with an empty set, or when the numbers in use form an unbroken run up to the largest
  // value, as with 9223372036854775807 alone.
  return PrompterProjectLayout::recording_directory_name(1);
}

}  // namespace corvelin::format

namespace corvelin {

using format::PrompterProjectMetadata;
using format::PrompterProjectMetadataArtifacts;
using format::PrompterProjectMetadataRecordingReference;
using format::PrompterProjectMetadataScriptReference;

Result<PrompterProjectMetadataArtifacts, DecodeError> JsonCodec<PrompterProjectMetadataArtifacts>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  // Required once the object exists: a missing "artifacts" key falls back to the default in
  // from_json, but an "artifacts" object without "backdrops" is an error.
  std::vector<std::string> backdrops = TRY(o.req<std::vector<std::string>>("backdrops"));
  std::optional<std::string> script = TRY(o.opt<std::string>("script"));
  return PrompterProjectMetadataArtifacts{.backdrops = std::move(backdrops), .script = std::move(script)};
}

Json JsonCodec<PrompterProjectMetadataArtifacts>::write(const PrompterProjectMetadataArtifacts& artifacts) {
  return Json::from(ObjOut().put("backdrops", artifacts.backdrops).put_opt("script", artifacts.script));
}

Result<PrompterProjectMetadataScriptReference, DecodeError> JsonCodec<PrompterProjectMetadataScriptReference>::read(
    const Json& j) {
  Obj o = TRY(Obj::of(j));
  format::Uuid id = TRY(o.req<format::Uuid>("id"));
  const format::ScriptSource source = TRY(o.req<format::ScriptSource>("source"));
  return PrompterProjectMetadataScriptReference{.id = std::move(id), .source = source};
}

Json JsonCodec<PrompterProjectMetadataScriptReference>::write(const PrompterProjectMetadataScriptReference& reference) {
  return Json::from(ObjOut().put("id", reference.id).put("source", reference.source));
}

Result<PrompterProjectMetadataRecordingReference, DecodeError>
JsonCodec<PrompterProjectMetadataRecordingReference>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  std::string dir = TRY(o.req<std::string>("dir"));
  format::Uuid id = TRY(o.req<format::Uuid>("id"));
  const Date started_at = TRY(format::fractional_date_req(o, "startedAt"));
  return PrompterProjectMetadataRecordingReference{
      .dir = std::move(dir), .id = std::move(id), .started_at = started_at};
}

Json JsonCodec<PrompterProjectMetadataRecordingReference>::write(
    const PrompterProjectMetadataRecordingReference& reference) {
  return Json::from(ObjOut()
                        .put("dir", reference.dir)
                        .put("id", reference.id)
                        .put_json("startedAt", reference.started_at.to_fractional_json()));
}

// Forwards to from_json, so a project record read through this codec meets the same version check
// as the file. The size cap belongs to PrompterProjectCodec and is not applied here.
Result<PrompterProjectMetadata, DecodeError> JsonCodec<PrompterProjectMetadata>::read(const Json& j) {
  return PrompterProjectMetadata::from_json(j);
}

Json JsonCodec<PrompterProjectMetadata>::write(const PrompterProjectMetadata& metadata) { return metadata.to_json(); }

}  // namespace corvelin
