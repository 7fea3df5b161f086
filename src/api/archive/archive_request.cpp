/*
 * Reads an archive request from JSON, writes the result and its parts as JSON, and words sizes and
 * paths for people. A reader stops at the first field that fails, as TRY hands the error to the
 * caller. MissingFile alone goes both ways, because the manifest stores such entries and loads
 * them again, so its two key lists have to match.
 */
#include "api/archive/archive_request.h"

#include <cstdlib>
#include <utility>

#include <fmt/format.h>

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<ArchiveRequest, DecodeError> JsonCodec<ArchiveRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ArchiveRequest request;
  request.to = TRY(o.opt<std::string>("to"));
  // Both switches are off when left out, so a caller has to ask for a dry run.
  request.withCache = TRY(o.get_or<bool>("withCache", false));
  request.dryRun = TRY(o.get_or<bool>("dryRun", false));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  return request;
}

Json JsonCodec<ArchivedFile>::write(const ArchivedFile& f) {
  return Json::from(ObjOut()
                        .put("path", f.path)
                        .put("kind", f.kind)
                        .put("original", f.original)
                        .put("bytes", f.bytes)
                        .put_opt("sha256", f.sha256)
                        .put("outcome", f.outcome)
                        .put("usedBy", f.usedBy));
}

Result<MissingFile, DecodeError> JsonCodec<MissingFile>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  MissingFile f;
  f.path = TRY(o.req<std::string>("path"));
  f.kind = TRY(o.req<ArchivedKind>("kind"));
  f.usedBy = TRY(o.req<std::vector<std::string>>("usedBy"));
  f.clips = TRY(o.req<std::int64_t>("clips"));
  return f;
}

Json JsonCodec<MissingFile>::write(const MissingFile& f) {
  return Json::from(ObjOut().put("path", f.path).put("kind", f.kind).put("usedBy", f.usedBy).put("clips", f.clips));
}

Json JsonCodec<ArchivedFont>::write(const ArchivedFont& f) {
  return Json::from(ObjOut().put("family", f.family).put("status", f.status).put("files", f.files));
}

Json JsonCodec<FolderPart>::write(const FolderPart& p) {
  return Json::from(ObjOut().put("path", p.path).put("files", p.files).put("bytes", p.bytes));
}

Json JsonCodec<LeftOut>::write(const LeftOut& l) {
  return Json::from(ObjOut().put("path", l.path).put("why", l.why).put("files", l.files).put("bytes", l.bytes));
}

Json JsonCodec<OtherProjectFile>::write(const OtherProjectFile& o) {
  return Json::from(ObjOut().put("file", o.file).put("rewritten", o.rewritten).put_opt("note", o.note));
}

Json JsonCodec<ArchiveResult>::write(const ArchiveResult& r) {
  // Nothing ties these keys to the struct: a field added to ArchiveResult stays out of the output
  // until it is put here.
  return Json::from(ObjOut()
                        .put("mode", r.mode)
                        .put("dryRun", r.dryRun)
                        .put("project", r.project)
                        .put("folder", r.folder)
                        .put("projectFile", r.projectFile)
                        .put("collected", r.collected)
                        .put("missing", r.missing)
                        .put("warnings", r.warnings)
                        .put("madeRelative", r.madeRelative)
                        .put("folderFiles", r.folderFiles)
                        .put("folderBytes", r.folderBytes)
                        .put("folderParts", r.folderParts)
                        .put("copiedFiles", r.copiedFiles)
                        .put("copiedBytes", r.copiedBytes)
                        .put("reusedFiles", r.reusedFiles)
                        .put("fonts", r.fonts)
                        .put("leftOut", r.leftOut)
                        .put("otherProjects", r.otherProjects)
                        .put_opt("manifest", r.manifest)
                        .put_opt("revision", r.revision));
}

namespace byte_text {
namespace {

// Decimal digits with a comma before every group of three from the right.
std::string grouped(unsigned __int128 whole) {
  std::string digits;
  // A do loop, so that zero still gives one digit.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(whole % 10)));
    whole /= 10;
  } while (whole > 0);
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The digits left, this one included, decide: for 1234567 they are 6 at the second digit and 3
    // at the fifth, giving 1,234,567.
    if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace

// Picks the unit from the size, rounds to a count of the smallest step shown in that unit, then
// splits the count into whole part and fraction. 1,050,000,000 bytes become 105 hundredths of a
// GB, written "1.05 GB". The units are powers of 1,000, and zero gives "0 KB".
std::string size(std::int64_t bytes) {
  using U = unsigned __int128;
  const bool negative = bytes < 0;
  // The magnitude of the lowest value does not fit a signed 64-bit number; it does in 128 bits.
  const U m = negative ? static_cast<U>(-(static_cast<__int128>(bytes))) : static_cast<U>(bytes);
  const char* unit = "TB";
  int decimals = 2;
  U value = 0;
  // The limits are the last sizes that don't round up to 1,000 of their unit: 999,499 gives "999
  // KB", while 999,500 would round to 1,000 and so goes on to give "1 MB".
  if (m <= 999'499) {
    unit = "KB";
    decimals = 0;
    // Adding half the divisor rounds halves up in whole numbers: 1,500 bytes give 4,000 / 2,000,
    // so 2 KB.
    value = (2 * m + 1'000) / 2'000;
  } else if (m <= 999'949'999) {
    unit = "MB";
    decimals = 1;
    value = (20 * m + 1'000'000) / 2'000'000;
  } else if (m <= 999'994'999'999) {
    unit = "GB";
    value = (200 * m + 1'000'000'000) / 2'000'000'000;
  } else {
    value = (200 * m + 1'000'000'000'000) / 2'000'000'000'000;
  }
  const U scale = decimals == 0 ? 1 : decimals == 1 ? 10 : 100;
  const U whole = value / scale;
  std::string fraction;
  if (decimals > 0) {
    const auto rest = static_cast<unsigned>(value % scale);
    // Padding keeps the zero in "1.05"; zeros at the end are then dropped, so 1.50 shows as "1.5"
    // and 2.00 as "2".
    fraction = fmt::format("{:0{}}", rest, decimals);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  }
  return fmt::format("{}{}{}{} {}", negative ? "-" : "", grouped(whole), fraction.empty() ? "" : ".", fraction, unit);
}

std::string home(std::string_view path) {
  const char* value = std::getenv("HOME");
  const std::string_view home = value ? value : "";
  // Only a whole folder name matches: with /Users/a as home, /Users/ab/x stays as it is, and so
  // does /Users/a itself.
  if (!home.empty() && path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/')
    return fmt::format("~/{}", path.substr(home.size() + 1));
  return std::string(path);
}

}  // namespace byte_text

}  // namespace corvelin
