/*
 * Converts a folder's licence file to a FolderLicence and a FolderLicence to JSON or a short
 * signature. Reading passes through a size limit, the parser and the codec, and failure at any of
 * them gives no licence instead of an error. The signature hashes the codec's own output, so the
 * field names and layout written here are part of its value.
 */
#include "assets/import_folders/folder_licence.h"

#include <span>

#include "core/files/read_whole_file.h"
#include "core/hash/sha256.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {

Result<FolderLicence, DecodeError> JsonCodec<FolderLicence>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  FolderLicence licence;
  licence.source = TRY(o.get_or<std::string>("source", licence.source));
  licence.licence = TRY(o.get_or<std::string>("licence", licence.licence));
  // An absent class becomes unknown, while a decoding error in any field fails the whole record.
  licence.licence_class = TRY(o.get_or<LicenceClass>("licenceClass", LicenceClass::unknown));
  licence.url = TRY(url_field(o, "url"));
  licence.credit = TRY(o.opt<std::string>("credit"));
  licence.certificate = TRY(o.opt<std::string>("certificate"));
  licence.kind = TRY(o.opt<AssetKind>("kind"));
  licence.notes = TRY(o.opt<std::string>("notes"));
  return licence;
}

// A field added here must also be read above to survive a round trip, and it enters the signature
// whenever it is written.
Json JsonCodec<FolderLicence>::write(const FolderLicence& licence) {
  return Json::from(ObjOut()
                        .put("source", licence.source)
                        .put("licence", licence.licence)
                        .put("licenceClass", licence.licence_class)
                        .put_opt("url", licence.url)
                        .put_opt("credit", licence.credit)
                        .put_opt("certificate", licence.certificate)
                        .put_opt("kind", licence.kind)
                        .put_opt("notes", licence.notes));
}

std::optional<FolderLicence> FolderLicence::read(const std::filesystem::path& folder) {
  auto bytes = read_file_within(folder / kFileName, kMaxBytes, LinkAtName::follow);
  if (!bytes) return std::nullopt;
  auto json = parse(*bytes);
  if (!json) return std::nullopt;
  auto licence = JsonCodec<FolderLicence>::read(*json);
  if (!licence) return std::nullopt;
  return std::move(licence).value();
}

std::string FolderLicence::signature(const std::optional<FolderLicence>& licence) {
  if (!licence) return "none";
  const Sha256Digest digest = Sha256::of(to_pretty(JsonCodec<FolderLicence>::write(*licence)));
  // Eight bytes of the digest give 16 hex digits, so a real signature cannot equal the four-letter
  // "none".
  return lowercase_hex(std::span<const std::uint8_t>(digest.data(), 8));
}

}  // namespace corvelin
