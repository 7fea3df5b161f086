#pragma once
// Sealing an interrupted fragmented recording into a plain movie in place, without moving a sample: the open
// tail is closed, a plain index of everything the reader accepted is appended, the first `mdat` is stretched to
// swallow everything up to it, and the old index is hidden. `begin` reads and checks everything and writes
// nothing; each writing step ends with a full sync, so a failed step leaves the file as the step before left it and
// a later `seal` starts again from the reader's view.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "core/files/file_descriptor.h"
#include "core/result.h"
#include "media/io/quicktime/big_endian.h"

namespace corvelin::av::seal {

struct Sealed {
  std::uint64_t tracks = 0;
  std::uint64_t samples = 0;
  friend bool operator==(const Sealed&, const Sealed&) = default;
};
struct AlreadyPlain {
  friend bool operator==(const AlreadyPlain&, const AlreadyPlain&) = default;
};
using SealOutcome = std::variant<Sealed, AlreadyPlain>;

class Sealing {
 public:
  // A sealing ready to write, none when the movie is already plain, or why it can't be sealed.
  static Result<std::optional<Sealing>, std::string> begin(const std::filesystem::path& path);

  Result<void, std::string> open_tail();
  Result<void, std::string> append_index();
  Result<void, std::string> stretch_first_mdat();
  Result<void, std::string> hide_old_index();

  const mux::Bytes& index() const { return index_; }

 private:
  Sealing(std::filesystem::path path, mux::Bytes index, std::uint64_t first_mdat_at, std::uint64_t first_mdat_header,
          std::uint64_t old_index_at, std::uint64_t tail_at, FileDescriptor file);
  Result<void, std::string> write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  Result<void, std::string> sync();
  std::string failed(const std::error_code& error) const;

  std::filesystem::path path_;
  mux::Bytes index_;
  std::uint64_t first_mdat_at_;
  std::uint64_t first_mdat_header_;
  std::uint64_t old_index_at_;
  std::uint64_t tail_at_;
  std::uint64_t index_at_ = 0;
  FileDescriptor file_;  // closed on every way out
};

Result<SealOutcome, std::string> seal(const std::filesystem::path& path);

}  // namespace corvelin::av::seal
