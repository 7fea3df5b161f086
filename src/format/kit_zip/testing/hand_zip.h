/*
 * Builds a ZIP archive in memory from plain structs and can save it to disk. For each entry it
 * appends a local header and the data to the output while collecting the matching directory record
 * in a second string; the directory and the end record then follow. Fields left unset get values
 * computed from the real layout, so an untouched archive agrees with itself and each override adds
 * a single deviation. Overrides change only what the headers claim, never the data or where it is
 * placed.
 */
#pragma once
// For tests: ZIP archives made by hand, field by field, so a test can bend exactly one thing the writer
// would never write (a method, a flag, a size, an offset, a count) and see the reader refuse it.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <zlib.h>

namespace corvelin::kit_zip::testing {

// The constructor takes only the common fields; the overrides are assigned afterwards. Data is
// written exactly as given whatever the method says, so a test of a compressed entry must supply
// compressed bytes itself, along with the uncompressed size and CRC.
struct HandEntry {
  HandEntry(std::string name_, std::string data_ = {}, std::uint16_t flags_ = 0x0800, std::uint16_t method_ = 0,
            std::uint16_t made_by_ = 0x0314, std::uint32_t external_ = 0x81A40000)
      : name(std::move(name_)),
        data(std::move(data_)),
        flags(flags_),
        method(method_),
        made_by(made_by_),
        external(external_) {}

  std::string name;
  std::string data;
  std::uint16_t flags = 0x0800;
  std::uint16_t method = 0;
  std::uint16_t made_by = 0x0314;
  std::uint32_t external = 0x81A40000;
  // Optional instead of zero by default, so that a test can claim a CRC, size or offset of 0. The
  // CRC and both sizes go into the local and the directory record alike, so these overrides can't
  // make the two disagree.
  std::optional<std::uint32_t> crc;              // the data's CRC when absent
  std::optional<std::uint32_t> compressed_size;  // the data's length when absent
  std::optional<std::uint32_t> size;             // the data's length when absent
  std::optional<std::uint32_t> offset;           // where its local header really is when absent
  // Only the local header uses this, which makes it the way to give an entry two different names.
  std::optional<std::string> local_name;         // the name again when absent
  std::string local_extra;
  std::string central_extra;
};

struct HandZip {
  HandZip() = default;
  HandZip(std::vector<HandEntry> entries_) : entries(std::move(entries_)) {}

  std::vector<HandEntry> entries;
  std::string comment;
  std::optional<std::uint16_t> count;  // entries on this disk and in all
  std::uint16_t this_disk = 0;
  std::uint16_t directory_disk = 0;
  std::optional<std::uint32_t> directory_offset;
  std::optional<std::uint32_t> directory_size;

  // Low byte first, as ZIP requires: 0x0314 is written as 14 03. Higher bits are dropped, so a
  // length above 65535 wraps.
  static void le16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  }
  static void le32(std::string& out, std::uint32_t v) {
    le16(out, v & 0xFFFF);
    le16(out, v >> 16);
  }

  std::string bytes() const {
    std::string out;
    std::string directory;
    for (const auto& e : entries) {
      const auto crc = e.crc.value_or(static_cast<std::uint32_t>(
          ::crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()))));
      const auto length = static_cast<std::uint32_t>(e.data.size());
      // Taken before the header is appended, so it is the header's own position. After a first
      // entry named "a" with 2 bytes of data and no extra field, the next offset is 30 + 1 + 2 =
      // 33.
      const auto offset = static_cast<std::uint32_t>(out.size());
      const std::string local_name = e.local_name.value_or(e.name);
      le32(out, 0x04034B50);
      le16(out, 20);
      le16(out, e.flags);
      le16(out, e.method);
      le16(out, 0);
      le16(out, 0x21);
      le32(out, crc);
      le32(out, e.compressed_size.value_or(length));
      le32(out, e.size.value_or(length));
      // The length is that of the name actually written here, so overriding the local name doesn't
      // shift the data that follows.
      le16(out, static_cast<std::uint32_t>(local_name.size()));
      le16(out, static_cast<std::uint32_t>(e.local_extra.size()));
      out += local_name + e.local_extra + e.data;

      le32(directory, 0x02014B50);
      le16(directory, e.made_by);
      le16(directory, 20);
      le16(directory, e.flags);
      le16(directory, e.method);
      le16(directory, 0);
      le16(directory, 0x21);
      le32(directory, crc);
      le32(directory, e.compressed_size.value_or(length));
      le32(directory, e.size.value_or(length));
      le16(directory, static_cast<std::uint32_t>(e.name.size()));
      le16(directory, static_cast<std::uint32_t>(e.central_extra.size()));
      le16(directory, 0);
      le16(directory, 0);
      le16(directory, 0);
      le32(directory, e.external);
      le32(directory, e.offset.value_or(offset));
      directory += e.name + e.central_extra;
    }
    // Must be read before the directory is appended, since the output's size at this point is
    // where the directory starts.
    const auto directory_at = static_cast<std::uint32_t>(out.size());
    out += directory;
    const auto n = count.value_or(static_cast<std::uint16_t>(entries.size()));
    le32(out, 0x06054B50);
    le16(out, this_disk);
    le16(out, directory_disk);
    le16(out, n);
    le16(out, n);
    le32(out, directory_size.value_or(static_cast<std::uint32_t>(directory.size())));
    le32(out, directory_offset.value_or(directory_at));
    le16(out, static_cast<std::uint32_t>(comment.size()));
    out += comment;
    return out;
  }

  // The temporary stream is closed at the end of the statement, so a reader can open the file as
  // soon as this returns. Binary mode keeps newline bytes in the data from being translated.
  void write(const std::filesystem::path& path) const {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes();
  }
};

}  // namespace corvelin::kit_zip::testing
