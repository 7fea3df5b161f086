#pragma once
// Installing the graphics renderer add-on: every part of the manifest is downloaded and verified (size,
// SHA-256 and, for npm packages, the lockfile's SHA-512) before the first archive is opened; the parts are
// then unpacked by kind into the staging folder, what the manifest drops is deleted, and the result must be a
// renderer the lookup finds. Nothing here runs npm or resolves a version. The store's `after_yes`, `install`
// and `install_into` are defined with these (addon_store.h declares them).

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "core/result.h"
#include "media/graphics_cache/addon/manifest.h"
#include "media/io/facts/media_error.h"

namespace corvelin::net {
class DownloadWatch;
}

namespace corvelin::graphics_cache::addon {

// What the files of all parts together may unpack to at most: the whole add-on's measured disk use when the
// manifest knows it, else the tar reader's limit on one archive.
std::uint64_t most_unpacked(const Manifest& manifest);

// Unpacks one verified part into the staging folder by its kind: Node's kept files into "node", the Chrome
// shell into "chrome", a package at its path below "hyperframes". `label` is the part's file name. What each
// entry written takes of the disk is taken from `allowance` as folder_bytes counts it (a file its length in
// whole blocks, a folder, one made on an entry's way included, a block); a part whose entries (or, for a ZIP,
// whose listing) would take more than is left fails with "{label} unpacks to more than an add-on part should,
// so nothing was installed".
Result<void, std::string> unpack_part(const Part& part, const std::filesystem::path& archive,
                                      const std::filesystem::path& staging, std::string_view label,
                                      std::uint64_t& allowance);

// The network download of an agreed install: loopback only in a check run, and only while the "renderer"
// privacy switch is on; an answer other than 200 fails with "HTTP {status}", whatever its body. The transfer
// stops as soon as a successful answer's body (or the length it announces) passes `most_bytes`, leaving no file.
// The file is the caller's; the watch names the address the download was at.
Result<std::filesystem::path, MediaError> addon_fetch(const std::string& url, std::uint64_t most_bytes,
                                                      net::DownloadWatch& watch);

struct Digests {
  std::string sha256;  // 64 lower-case hexadecimal digits
  std::array<std::uint8_t, 64> sha512;
};
// Both digests of the file, read once in 1 MiB pieces.
Result<Digests, std::error_code> digests(const std::filesystem::path& file);

// The sentence a failed part download becomes, by what went wrong: cancelled, larger than its pinned size, cut
// short, unreachable, or other. `address` is where the download was when it failed (a redirect's target, say),
// the host an unreachable download names; the part's own address when none is given.
std::string download_failure(std::string_view text, const Part& part, std::string_view address = {});

}  // namespace corvelin::graphics_cache::addon
