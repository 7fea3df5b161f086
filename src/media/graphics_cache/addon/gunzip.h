#pragma once
// A .tar.gz or .tgz file read as its uncompressed bytes: the system's gzip does the decompressing in a child
// process of its own, and our tar reader takes its output from the pipe.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"
#include "media/graphics_cache/addon/archive.h"

namespace corvelin::av {
class ChildProcess;
}

namespace corvelin::graphics_cache::addon {

class Gunzip final : public ByteReader {
 public:
  // Starts "/usr/bin/gzip -dc <archive>" with its input and error on the null device.
  static Result<Gunzip, std::string> open(const std::filesystem::path& archive);

  Gunzip(Gunzip&&) noexcept;
  Gunzip& operator=(Gunzip&&) noexcept;
  // A child still running is killed and reaped.
  ~Gunzip() override;

  // One read of the pipe.
  Result<std::size_t, std::error_code> read(std::span<char> into) override;
  // Reads what is left, waits for gzip and ends the child: "{label} is damaged (it doesn't uncompress)" unless
  // it exited cleanly.
  Result<void, std::string> finish(std::string_view label);

 private:
  explicit Gunzip(std::unique_ptr<av::ChildProcess> child);
  std::unique_ptr<av::ChildProcess> child_;
};

// Unpacks a gzip-compressed tar with the add-on's limits. A tar error is reported before a gzip one; gzip
// failing after a good tar still fails the whole archive.
Result<void, std::string> unpack_gzip_tar(const std::filesystem::path& archive, const std::filesystem::path& dest,
                                          std::string_view label, const EntryFilter& filter);

}  // namespace corvelin::graphics_cache::addon
