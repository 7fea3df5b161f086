/*
 * Turns the manifest's JSON text into a Manifest, or into one sentence about the first problem
 * met. Manifest::parse goes through the Node archive, the packages and the optional Chrome
 * archive, and each passes through read_part, which holds the checks they share. The "offered"
 * flag is read before them because it decides how strict those checks are. pinned() runs the same
 * reader once over the embedded copy and keeps the result for the life of the process. The size
 * methods work on the parsed parts alone.
 */
#include "media/graphics_cache/addon/manifest.h"

#include <limits>
#include <mutex>

#include <fmt/format.h>

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/parse.h"
#include "core/program_stop.h"
#include "media/graphics_cache/addon/archive.h"
#include "media/graphics_cache/addon/pinned_manifest.h"
#include "media/jobs/model_store.h"

namespace corvelin::graphics_cache::addon {

namespace {

using ManifestError = Unexpected<std::string>;

ManifestError manifest_error(std::string message) { return unexpected(std::move(message)); }

// A required or optional field that didn't read: the reader's own words after the manifest's.
ManifestError field_failure(const DecodeError& error) {
  return manifest_error(fmt::format("the add-on's manifest: {}", error.to_string()));
}

template <class T>
Result<T, std::string> required(const Obj& object, std::string_view key) {
  auto value = object.req<T>(key);
  if (!value) return field_failure(value.error());
  return std::move(*value);
}

// Its error carries no "the add-on's manifest" in front, unlike field_failure's, so a part that
// isn't an object reads just "expected an object".
Result<Obj, std::string> object_of(const Json& json) {
  auto object = Obj::of(json);
  if (!object) return manifest_error(object.error().to_string());
  return *object;
}

// Exactly 64 digits, lower case only: the same digest in capitals is refused.
bool is_sha256_text(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The fields every part has. A manifest that is not offered may leave out what can't be pinned yet.
Result<Part, std::string> read_part(const Obj& object, PartKind kind, bool offered) {
  Part part;
  part.kind = std::move(kind);
  part.url = TRY(required<std::string>(object, "url"));
  if (offered) {
    part.sha256 = TRY(required<std::string>(object, "sha256"));
    part.size = TRY(required<std::uint64_t>(object, "size"));
  } else {
    // A missing digest becomes an empty string and a missing size 0, but a value that is there and
    // doesn't read still fails the manifest.
    auto sha256 = object.get_or<std::string>("sha256", std::string());
    if (!sha256) return field_failure(sha256.error());
    part.sha256 = std::move(*sha256);
    auto size = object.get_or<std::uint64_t>("size", std::uint64_t{0});
    if (!size) return field_failure(size.error());
    part.size = *size;
  }
  auto integrity = object.opt<std::string>("integrity");
  if (!integrity) return field_failure(integrity.error());
  part.integrity = std::move(*integrity);

  // Plain http passes only for a loopback address, which is how tests serve parts from their own
  // machine.
  if (!part.url.starts_with("https://") && !is_loopback(part.url))
    return manifest_error(fmt::format("the add-on's manifest: {} isn't an https address", part.url));
  // A digest given early, before the manifest is offered, must still be well formed; only an
  // absent one is let through.
  if ((offered || !part.sha256.empty()) && !is_sha256_text(part.sha256))
    return manifest_error(fmt::format("the add-on's manifest: {}'s SHA-256 isn't one", part.file_name()));
  if (offered && part.size == 0)
    return manifest_error(fmt::format("the add-on's manifest: {} has no size", part.file_name()));
  return part;
}

Result<Part, std::string> read_package(const Json& json, bool offered) {
  const Obj object = TRY(object_of(json));
  PackageKind package;
  package.path = TRY(required<std::string>(object, "path"));
  if (package.path.size() < 13 || !package.path.starts_with("node_modules/") || !safe_relative(package.path))
    return manifest_error(
        fmt::format("the add-on's manifest: {} isn't a node_modules path", quoted_name(package.path)));
  package.version = TRY(required<std::string>(object, "version"));
  package.license = object.lenient<std::string>("license").value_or("");
  // The package is moved into the part here, so its path has to be checked above, and the message
  // below names the part by its file name.
  Part part = TRY(read_part(object, std::move(package), offered));
  // An offered package must have an integrity value; one not yet offered may lack it, but a value
  // of another kind, such as "sha1-AAAA", is refused either way. Only the prefix is looked at
  // here.
  if ((offered || part.integrity) && (!part.integrity || !part.integrity->starts_with("sha512-")))
    return manifest_error(fmt::format("the add-on's manifest: {} has no sha512 integrity", part.file_name()));
  return part;
}

Result<Dropped, std::string> read_drop(const Json& json) {
  const Obj object = TRY(object_of(json));
  Dropped rule;
  rule.folder = TRY(required<std::string>(object, "folder"));
  rule.prefix = TRY(required<std::string>(object, "prefix"));
  // Checked while reading, so a rule with a bad folder fails the whole manifest before an install
  // can act on it.
  TRY(check_drop(rule));
  auto why = object.opt<std::string>("why");
  if (!why) return field_failure(why.error());
  rule.why = why->value_or("");
  return rule;
}

}  // namespace

Result<void, std::string> check_drop(const Dropped& rule) {
  // Held to the rule of a package path: a folder below the add-on's own, never the add-on itself, "..", or an
  // absolute path, so that a rule can delete nothing but what the add-on unpacked.
  const std::optional<std::string> folder = safe_relative(rule.folder);
  // An empty result would mean the add-on's own folder, so it is refused along with paths that
  // safe_relative turns down.
  if (!folder || folder->empty())
    return manifest_error(
        fmt::format("the add-on's manifest: {} isn't a folder inside the add-on", quoted_name(rule.folder)));
  return {};
}

std::string Part::file_name() const {
  const std::size_t slash = url.rfind('/');
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

Result<Manifest, std::string> Manifest::parse(std::string_view text) {
  auto json = corvelin::parse(text);
  if (!json) return manifest_error(fmt::format("the add-on's manifest doesn't read: {}", json.error().to_string()));
  const Obj root = TRY(object_of(*json));
  Manifest manifest;
  // Missing or not a boolean counts as offered, so the strict checks are the default.
  manifest.offered = root.lenient<bool>("offered").value_or(true);

  const Json* node = root.raw("node_archive");
  if (!node) return manifest_error("the add-on's manifest has no node_archive");
  const Obj node_object = TRY(object_of(*node));
  NodeKind node_kind;
  node_kind.folder = TRY(required<std::string>(node_object, "folder"));
  node_kind.keep = TRY(required<std::vector<std::string>>(node_object, "keep"));
  // Pushed first, ahead of the packages and Chrome: the order of `parts` is part of what the
  // header promises.
  manifest.parts.push_back(TRY(read_part(node_object, std::move(node_kind), manifest.offered)));

  const Json* packages = root.raw("packages");
  if (!packages || !packages->is_array()) return manifest_error("the add-on's manifest has no packages");
  for (const Json& package : *packages->as_array())
    manifest.parts.push_back(TRY(read_package(package, manifest.offered)));

  // Without a Chrome archive the add-on draws with the system's headless shell, which nothing downloads.
  if (const Json* chrome = root.raw("chrome_archive")) {
    const Obj chrome_object = TRY(object_of(*chrome));
    ChromeKind chrome_kind;
    chrome_kind.folder = TRY(required<std::string>(chrome_object, "folder"));
    manifest.parts.push_back(TRY(read_part(chrome_object, std::move(chrome_kind), manifest.offered)));
  }

  // The list is optional, but once there each rule in it must read: one bad rule fails the parse.
  if (const Json* drop = root.raw("drop"); drop && drop->is_array())
    for (const Json& rule : *drop->as_array()) manifest.dropped.push_back(TRY(read_drop(rule)));

  if (const Json* left_out = root.raw("left_out"); left_out && left_out->is_array()) {
    for (const Json& entry : *left_out->as_array()) {
      const Object* object = entry.as_object();
      // This list only records what is left out, so an entry that isn't an object, or has no path
      // in text, is skipped instead of failing the manifest.
      if (!object) continue;
      if (std::optional<std::string> path = Obj(*object).lenient<std::string>("path"))
        manifest.left_out.push_back(*path);
    }
  }

  manifest.id = TRY(required<std::string>(root, "id"));
  manifest.hyperframes = TRY(required<std::string>(root, "hyperframes"));
  manifest.node = TRY(required<std::string>(root, "node"));
  manifest.chrome = TRY(required<std::string>(root, "chrome"));
  manifest.left_out_why = root.lenient<std::string>("left_out_why").value_or("");
  manifest.disk_bytes = root.lenient<std::uint64_t>("disk_bytes").value_or(0);
  return manifest;
}

const Manifest& Manifest::pinned() {
  // A function-local static is initialized once even when threads race to it. The manifest is
  // never deleted, so the reference stays good while other statics are destroyed at exit.
  static const Manifest* const read = [] {
    std::string_view text;
    for (const EmbeddedFile& file : renderer_addon_files())
      if (file.path == "renderer-addon-manifest.json") text = file.text();
    auto manifest = parse(text);
    if (!manifest) stop_program("the compiled-in add-on manifest reads");
    return new Manifest(std::move(*manifest));
  }();
  return *read;
}

std::uint64_t Manifest::download_bytes() const {
  std::uint64_t total = 0;
  // Stops at the largest value instead of wrapping, and stays there whatever sizes follow.
  for (const Part& part : parts)
    total = part.size > std::numeric_limits<std::uint64_t>::max() - total ? std::numeric_limits<std::uint64_t>::max()
                                                                          : total + part.size;
  return total;
}

std::uint64_t Manifest::about_mb() const {
  constexpr std::uint64_t kFiveMegabytes = 5'000'000;
  const std::uint64_t bytes = download_bytes();
  // Rounds on the remainder, so nothing is added to the byte count that could overflow.
  // 163,540,043 bytes hold 32 whole fives with 3,540,043 left over, which is at least half of one,
  // so the answer is 33 * 5 = 165.
  return (bytes / kFiveMegabytes + (bytes % kFiveMegabytes >= kFiveMegabytes / 2 ? 1 : 0)) * 5;
}

}  // namespace corvelin::graphics_cache::addon
