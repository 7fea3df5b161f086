// Build-time tool: unpacks a WOFF 1.0 web font into the plain font file the program ships.
//   corvelin_woff_to_sfnt <font.woff> <font.ttf> [<family> <style>]
//
// With a family and a style, the font also gets them as its typographic family and subfamily names (name
// ids 16 and 17): web font packages name each weight as a family of its own ("Funnel Display Light"), and
// these names gather the weights into one family again, so a request for the family at a weight finds
// the right face.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/files/read_whole_file.h"
#include "woff/woff.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t u16(const Bytes& b, std::size_t at) { return std::uint32_t(b[at]) << 8 | b[at + 1]; }
std::uint32_t u32(const Bytes& b, std::size_t at) { return u16(b, at) << 16 | u16(b, at + 2); }
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v >> 8);
  b[at + 1] = std::uint8_t(v);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v >> 16);
  put16(b, at + 2, v & 0xFFFF);
}
void append16(Bytes& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v >> 8));
  b.push_back(std::uint8_t(v));
}

std::uint32_t checksum(std::span<const std::uint8_t> data) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < data.size() ? data[i + k] : 0);
    sum += word;
  }
  return sum;
}

struct NameRecord {
  std::uint32_t platform, encoding, language, id;
  Bytes text;
};

Bytes utf16be(std::string_view ascii) {
  Bytes out;
  for (char c : ascii) append16(out, static_cast<unsigned char>(c));
  return out;
}

// The name table with its typographic family and subfamily records (Windows, Unicode, US English) set.
std::optional<Bytes> renamed(const Bytes& name, std::string_view family, std::string_view style) {
  if (name.size() < 6 || u16(name, 0) != 0) return std::nullopt;  // format 0 only
  const std::size_t count = u16(name, 2), storage = u16(name, 4);
  if (6 + count * 12 > name.size()) return std::nullopt;
  std::vector<NameRecord> records;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 6 + i * 12;
    NameRecord r{u16(name, at), u16(name, at + 2), u16(name, at + 4), u16(name, at + 6), {}};
    const std::size_t start = storage + u16(name, at + 10), length = u16(name, at + 8);
    if (start + length > name.size()) return std::nullopt;
    if (r.id == 16 || r.id == 17) continue;
    r.text.assign(name.begin() + static_cast<std::ptrdiff_t>(start),
                  name.begin() + static_cast<std::ptrdiff_t>(start + length));
    records.push_back(std::move(r));
  }
  records.push_back({3, 1, 0x409, 16, utf16be(family)});
  records.push_back({3, 1, 0x409, 17, utf16be(style)});
  std::sort(records.begin(), records.end(), [](const NameRecord& a, const NameRecord& b) {
    return std::tie(a.platform, a.encoding, a.language, a.id) < std::tie(b.platform, b.encoding, b.language, b.id);
  });
  Bytes out;
  append16(out, 0);
  append16(out, std::uint32_t(records.size()));
  append16(out, std::uint32_t(6 + records.size() * 12));
  Bytes strings;
  for (const NameRecord& r : records) {
    for (std::uint32_t v :
         {r.platform, r.encoding, r.language, r.id, std::uint32_t(r.text.size()), std::uint32_t(strings.size())}) {
      append16(out, v);
    }
    strings.insert(strings.end(), r.text.begin(), r.text.end());
  }
  out.insert(out.end(), strings.begin(), strings.end());
  return out;
}

// The font with its name table replaced, offsets and checksums made anew.
std::optional<Bytes> with_names(const Bytes& font, std::string_view family, std::string_view style) {
  if (font.size() < 12) return std::nullopt;
  const std::size_t tables = u16(font, 4);
  if (12 + tables * 16 > font.size()) return std::nullopt;
  Bytes out(font.begin(), font.begin() + static_cast<std::ptrdiff_t>(12 + tables * 16));
  std::optional<std::size_t> head;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t record = 12 + i * 16;
    const std::uint32_t tag = u32(font, record), offset = u32(font, record + 8), length = u32(font, record + 12);
    if (std::size_t(offset) + length > font.size()) return std::nullopt;
    Bytes table(font.begin() + offset, font.begin() + offset + length);
    if (tag == 0x6E616D65) {  // 'name'
      auto changed = renamed(table, family, style);
      if (!changed) return std::nullopt;
      table = std::move(*changed);
      put32(out, record + 4, checksum(table));
    }
    if (tag == 0x68656164 && table.size() >= 12) head = out.size();  // 'head'
    put32(out, record + 8, std::uint32_t(out.size()));
    put32(out, record + 12, std::uint32_t(table.size()));
    out.insert(out.end(), table.begin(), table.end());
    out.resize((out.size() + 3) / 4 * 4, 0);
  }
  if (head) {
    put32(out, *head + 8, 0);
    put32(out, *head + 8, 0xB1B0AFBAu - checksum(out));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: %s <font.woff> <font.ttf> [<family> <style>]\n", argv[0]);
    return 2;
  }
  const auto bytes = corvelin::read_whole_file(argv[1]);
  if (!bytes) {
    std::fprintf(stderr, "%s: %s\n", argv[1], bytes.error().message().c_str());
    return 1;
  }
  const std::string& data = bytes.value();
  auto sfnt = corvelin::text::woff::to_sfnt(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  if (!sfnt) {
    std::fprintf(stderr, "%s: not a WOFF 1.0 font that converts\n", argv[1]);
    return 1;
  }
  if (argc == 5) {
    sfnt = with_names(*sfnt, argv[3], argv[4]);
    if (!sfnt) {
      std::fprintf(stderr, "%s: its name table cannot be changed\n", argv[1]);
      return 1;
    }
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(sfnt->data()), static_cast<std::streamsize>(sfnt->size()));
  if (!out.flush()) {
    std::fprintf(stderr, "%s: cannot write\n", argv[2]);
    return 1;
  }
  return 0;
}
