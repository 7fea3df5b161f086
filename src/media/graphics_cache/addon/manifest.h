#pragma once
// The renderer add-on's manifest: every file the add-on is made of, pinned by address, size and digests, so
// that nothing is ever resolved at install time. The program carries one (`pinned`), compiled in; the same
// reader checks manifests that tests serve.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"

namespace corvelin::graphics_cache::addon {

// Node's build: a gzip-compressed tar whose top folder is `folder`; only `keep` (paths inside it) is installed.
struct NodeKind {
  std::string folder;
  std::vector<std::string> keep;
  friend bool operator==(const NodeKind&, const NodeKind&) = default;
};
// The headless Chrome shell: a ZIP whose top folder is `folder`.
struct ChromeKind {
  std::string folder;
  friend bool operator==(const ChromeKind&, const ChromeKind&) = default;
};
// One npm package, unpacked at `path` ("node_modules/...") below the add-on's "hyperframes" folder.
struct PackageKind {
  std::string path;
  std::string version;
  std::string license;  // empty when the manifest gives none
  friend bool operator==(const PackageKind&, const PackageKind&) = default;
};
using PartKind = std::variant<NodeKind, ChromeKind, PackageKind>;

// One file to download.
struct Part {
  std::string url;
  std::string sha256;                    // 64 lower-case hexadecimal digits
  std::optional<std::string> integrity;  // npm's "sha512-{Base64}", required for packages
  PartKind kind;
  std::uint64_t size = 0;  // the exact length in bytes

  // The text after the last "/" of the address: the part's name in every message.
  std::string file_name() const;

  friend bool operator==(const Part&, const Part&) = default;
};

// Entries directly in `folder` (below the add-on's folder) whose names start with `prefix` are deleted once
// everything is unpacked.
struct Dropped {
  std::string folder;
  std::string prefix;
  std::string why;  // kept with the rule, never shown
  friend bool operator==(const Dropped&, const Dropped&) = default;
};

// A rule's folder must name a folder below the add-on's own (relative, no ".." segment): "the add-on's
// manifest: {folder} isn't a folder inside the add-on" otherwise. The manifest's reader and the install both ask.
Result<void, std::string> check_drop(const Dropped& rule);

struct Manifest {
  std::string id;
  std::string hyperframes, node, chrome;  // the pinned versions
  // The Node archive, the packages in manifest order, then the Chrome archive when the add-on brings its own
  // shell (without one it draws with the system's).
  std::vector<Part> parts;
  std::vector<Dropped> dropped;
  std::vector<std::string> left_out;  // packages the add-on does without and never downloads
  std::string left_out_why;
  std::uint64_t disk_bytes = 0;  // an install's measured disk use, as folder_bytes counts it; 0: unknown
  // False while the sizes and digests of a manifest are not yet pinned for this platform: such a manifest
  // reads without them, and nothing is ever downloaded for it.
  bool offered = true;

  // The compiled-in manifest, read once per process.
  static const Manifest& pinned();
  // Reads and checks a manifest; the first problem as one sentence.
  static Result<Manifest, std::string> parse(std::string_view text);

  // The sum of every part's size.
  std::uint64_t download_bytes() const;
  // `download_bytes` in megabytes, to the nearest multiple of 5 (halves up), as the download question says it.
  std::uint64_t about_mb() const;

  friend bool operator==(const Manifest&, const Manifest&) = default;
};

}  // namespace corvelin::graphics_cache::addon
