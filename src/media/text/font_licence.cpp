/*
 * Reads the licence, family and embedding facts out of a font's bytes and words them as one line.
 * read() loads the file and hands it to fill(), which recognises the container, checks the table
 * directory and picks the "OS/2" and "name" tables; name_strings() and embedding_words() turn
 * those into text, and line() joins the results. The big-endian readers do no bounds checks, so
 * each caller must prove the range first.
 */
#include "media/text/font_licence.h"

#include <cstring>
#include <vector>

#include "core/files/read_whole_file.h"
#include "core/json/utf8.h"
#include "core/text/unicode_text.h"
#include "woff/woff.h"

namespace corvelin::text {

namespace {

// Needs at + 2 bytes to exist.
std::uint16_t be16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Needs four bytes from `at` on; the tag must have four characters.
bool tag_is(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
  return std::memcmp(b.data() + at, tag, 4) == 0;
}

std::string utf16be(std::span<const std::uint8_t> s) {
  std::string out;
  // Rounds down, so an odd last byte is ignored.
  const std::size_t units = s.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t u = be16(s, i * 2);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char32_t low = be16(s, (i + 1) * 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
        // extra step of the index skips the low half.
        utf8::append(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // A surrogate without its partner can't be encoded as UTF-8 and becomes the replacement
    // character.
    utf8::append(out, (u >= 0xD800 && u <= 0xDFFF) ? U'\uFFFD' : u);
  }
  return out;
}

// Only the ASCII half is kept; each byte from 0x80 on becomes one "?".
std::string mac_roman_ascii(std::span<const std::uint8_t> s) {
  std::string out;
  for (const std::uint8_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// A name counts only when it holds something besides white space; it is then used untrimmed.
std::optional<std::string> present(const std::map<std::uint16_t, std::string>& names, std::uint16_t id) {
  const auto it = names.find(id);
  if (it == names.end() || split_at_whitespace(it->second).empty()) return std::nullopt;
  return it->second;
}

}  // namespace

std::map<std::uint16_t, std::string> name_strings(std::span<const std::uint8_t> table) {
  std::map<std::uint16_t, std::string> names;
  // The header takes six bytes: the record count is at 2 and the start of the string storage at 4.
  if (table.size() < 6) return names;
  std::map<std::uint16_t, int> ranks;
  const std::uint16_t count = be16(table, 2);
  const std::size_t storage = be16(table, 4);
  // Stops at the first record that doesn't fit whole, so an exaggerated count costs nothing but
  // the lacking records.
  for (std::size_t i = 0; i < count && 6 + (i + 1) * 12 <= table.size(); ++i) {
    const std::size_t r = 6 + i * 12;
    const std::uint16_t platform = be16(table, r);
    const std::uint16_t encoding = be16(table, r + 2);
    const std::uint16_t language = be16(table, r + 4);
    const std::uint16_t id = be16(table, r + 6);
    const std::size_t length = be16(table, r + 8);
    const std::size_t start = storage + be16(table, r + 10);
    // A string reaching past the table drops its own record only; a lower-ranked record for the
    // same ID can still supply the text.
    if (start + length > table.size()) continue;
    const auto bytes = table.subspan(start, length);
    int rank = 0;
    std::string text;
    if (platform == 3 && (encoding == 1 || encoding == 10)) {
      rank = language == 0x0409 ? 0 : 1;
      text = utf16be(bytes);
    } else if (platform == 0) {
      rank = 2;
      text = utf16be(bytes);
    } else if (platform == 1 && encoding == 0) {
      rank = 3;
      text = mac_roman_ascii(bytes);
    } else {
      continue;
    }
    const auto it = ranks.find(id);
    // A lower rank is better. On equal ranks the earlier record stays, so the order in the table
    // breaks ties.
    if (it != ranks.end() && it->second <= rank) continue;
    ranks[id] = rank;
    names[id] = std::move(text);
  }
  return names;
}

std::string embedding_words(std::uint16_t fs_type) {
  // Tested from the most to the least permissive bit, so with several set the freest wins: 0x000C
  // reads "editable", though the preview bit is set too.
  std::string words = (fs_type & 0x0008)   ? "editable"
                      : (fs_type & 0x0004) ? "preview and print"
                      : (fs_type & 0x0002) ? "restricted"
                                           : "installable";
  if (fs_type & 0x0100) words += ", no subsetting";
  if (fs_type & 0x0200) words += ", bitmap only";
  return words;
}

std::string shortened(std::string_view text, std::size_t most) {
  std::string joined;
  for (const auto piece : split_at_whitespace(text)) {
    if (!joined.empty()) joined += ' ';
    joined += piece;
  }
  // Counted after collapsing, so a text that is long only through its white space isn't cut.
  if (utf8::code_point_count(joined) <= most) return joined;
  std::string kept;
  std::size_t i = 0;
  // There are more than `most` characters here, so each decode has one to read. "ab cd" cut to 3
  // keeps "ab ", which is trimmed to "ab…"; the ellipsis comes on top of the limit.
  for (std::size_t n = 0; n < most; ++n) utf8::append(kept, utf8::decode_next(joined, i));
  // Only the end can need trimming: the joined text never starts with white space.
  return std::string(trim_whitespace_and_newlines(kept)) + "…";
}

std::optional<std::string> FontLicence::fill(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) return "it's too short to be a font";
  std::size_t directory = 0;
  if (be32(bytes, 0) == 0x00010000 || tag_is(bytes, 0, "OTTO") || tag_is(bytes, 0, "true") ||
      tag_is(bytes, 0, "typ1")) {
    directory = 0;
  } else if (tag_is(bytes, 0, "ttcf")) {
    if (bytes.size() < 16) return "its collection header is damaged";
    // Byte 12 holds the offset of the first font's directory; the other fonts of a collection
    // aren't looked at.
    directory = be32(bytes, 12);
  } else if (tag_is(bytes, 0, "wOFF")) {
    const auto plain = woff::to_sfnt(bytes);
    // A WOFF inside a WOFF is not a font: refuse rather than unpack again.
    if (!plain || (plain->size() >= 4 && std::memcmp(plain->data(), "wOFF", 4) == 0)) {
      return "a web font (WOFF) that doesn't unpack";
    }
    // Goes one level deep at most, since unpacked bytes that start with "wOFF" were refused above.
    // The fields filled are copies, so they outlive the unpacked buffer.
    return fill(*plain);
  } else if (tag_is(bytes, 0, "wOF2")) {
    return "a web font (WOFF2): its licence can't be read here";
  } else {
    return "it isn't a TrueType or OpenType font";
  }
  const std::string damaged = "its table directory is damaged";
  // The first test must come first: without it the subtraction could wrap round and let a
  // directory beyond the end pass.
  if (directory > bytes.size() || bytes.size() - directory < 6) return damaged;
  const std::size_t tables = be16(bytes, directory + 4);
  // The directory has a 12-byte header and 16 bytes for each table. Dividing the room that is left
  // shows how many records fit: a 12-byte file claiming 3 tables has room for 0 and is refused.
  if (tables > 0 && (bytes.size() - directory < 12 || (bytes.size() - directory - 12) / 16 < tables)) return damaged;
  std::optional<std::span<const std::uint8_t>> os2, name_table;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t r = directory + 12 + i * 16;
    // Held in 64 bits so that the sum of two 32-bit values can't wrap and look as if it were
    // inside the file.
    const std::uint64_t offset = be32(bytes, r + 8);
    const std::uint64_t length = be32(bytes, r + 12);
    const bool inside = offset + length <= bytes.size();
    // A table that reaches outside the file is treated as absent, not as a problem of the whole
    // font.
    const auto table = inside ? std::optional(bytes.subspan(offset, length)) : std::nullopt;
    if (tag_is(bytes, r, "OS/2")) os2 = table;
    if (tag_is(bytes, r, "name")) name_table = table;
  }
  // The embedding bits are the two bytes at offset 8, hence the ten bytes required.
  if (os2 && os2->size() >= 10) embedding = embedding_words(be16(*os2, 8));
  if (!name_table) return std::nullopt;
  const auto names = name_strings(*name_table);
  // The typographic family (16) is preferred to the plain family (1); a blank one counts as
  // missing.
  family = present(names, 16);
  if (!family) family = present(names, 1);
  licence = present(names, 13);
  licence_url = present(names, 14);
  notice = present(names, 0);
  return std::nullopt;
}

FontLicence FontLicence::read(const std::filesystem::path& path, std::string name) {
  FontLicence font;
  font.name = std::move(name);
  auto bytes = read_whole_file(path);
  if (!bytes) {
    font.problem = "it can't be read (" + bytes.error().message() + ")";
    return font;
  }
  if (auto problem = font.fill({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()})) {
    // Starts afresh, so a font with a problem carries nothing but its name and that problem.
    font = FontLicence{font.name, {}, {}, {}, {}, {}, std::move(problem)};
  }
  return font;
}

std::string FontLicence::line() const {
  const std::string head = family ? name + " (" + *family + ")" : name;
  if (problem) return head + ": " + *problem + ". Check you may share it";
  std::vector<std::string> parts;
  if (licence) {
    std::string text = shortened(*licence, 160);
    parts.push_back(text);
    // Searched for in the shortened text, so an address lost in the cut is still added, and one
    // that is visible isn't repeated.
    if (licence_url && text.find(*licence_url) == std::string::npos) parts.push_back(*licence_url);
  } else if (licence_url) {
    parts.push_back(*licence_url);
  }
  if (parts.empty()) {
    parts.emplace_back("No licence information in this font: check you may share it");
    // The notice is shown only when the font gives neither a licence text nor an address.
    if (notice) parts.push_back(shortened(*notice, 100));
  }
  if (embedding) {
    parts.push_back(*embedding == "restricted" ? "its embedding bits say restricted: it may not be shared"
                                               : "embedding " + *embedding);
  }
  std::string joined;
  for (const auto& p : parts) {
    if (!joined.empty()) joined += " · ";
    joined += p;
  }
  return head + ": " + joined;
}

}  // namespace corvelin::text
