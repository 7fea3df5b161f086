/*
 * Turns paths, web addresses and file names into text that can be stored or used as a name in a
 * folder. Paths::relative compares text prefixes, going on to another form of the two paths only
 * when the last one gave no match. An address loses its query, its host and its escapes in
 * url_last_path_component before ext reads an extension from it, and original makes a file name
 * from an extension. The one state kept between calls is the atomic counter in new_uuid.
 */
#include "assets/provider/provider_files.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fmt/format.h>

#include "assets/text/characters.h"
#include "core/files/atomic_write.h"
#include "core/files/project_folder.h"
#include "core/hash/sha256.h"
#include "core/json/utf8.h"
#include "core/text/ascii_text.h"
#include "core/text/path_parts.h"
#include "core/text/unicode_text.h"

namespace corvelin {
namespace {

// Compares whole components, so "..x" doesn't count. For "b/../c" the loop sees "b", then "..",
// and returns true; the last component is checked too, since substr takes the whole rest when
// there is no slash.
bool has_parent_step(std::string_view rest) {
  while (true) {
    const std::size_t slash = rest.find('/');
    if (rest.substr(0, slash) == "..") return true;
    if (slash == std::string_view::npos) return false;
    rest.remove_prefix(slash + 1);
  }
}

// A rest that climbs out with ".." ("/a/b/../c" under "/a/b") is not inside the root: the standardised
// attempt decides those.
std::optional<std::string> relative_text(std::string root, const std::string& path) {
  // The slash makes the prefix end where a component ends: "/a/b" becomes "/a/b/", which "/a/bc/d"
  // doesn't begin with. The root "/" already has one.
  if (root.empty() || root.back() != '/') root += '/';
  // A path shorter than the root compares unequal, so the substr below can't start past the end.
  if (path.compare(0, root.size(), root) != 0) return std::nullopt;
  std::string rest = path.substr(root.size());
  if (has_parent_step(rest)) return std::nullopt;
  return rest;
}

std::string resolved_or_standardized(const std::filesystem::path& path) {
  auto resolved = project_folder::canonical(path);
  if (resolved) return std::move(resolved).value();
  return standardized_path(path);
}

// Every "%XX" replaced by its byte; none when an escape is malformed or the result is not UTF-8.
std::optional<std::string> percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must be there: in "a%4" the percent is at 1, and 1 + 2 reaches the size 3, so
    // the text is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = ascii_hex_value(text[i + 1]);
    const int low = ascii_hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // "%C3" gives 12 * 16 + 3 = 195. The loop's own step then passes the second digit.
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // Checked on the whole result, because one character may be spread over several escapes, as in
  // "%C3%A9".
  if (!utf8::is_valid(out)) return std::nullopt;
  return out;
}

}  // namespace

std::string standardized_path(const std::filesystem::path& path) { return project_folder::standardized(path).string(); }

std::optional<std::string> Paths::relative(const std::filesystem::path& root, const std::filesystem::path& path) {
  // An optional that holds "" still counts as a match, so "/a/b/" under "/a/b" ends here with an
  // empty text.
  if (auto as_given = relative_text(root.string(), path.string())) return as_given;
  if (auto standard = relative_text(standardized_path(root), standardized_path(path))) return standard;
  return relative_text(resolved_or_standardized(root), resolved_or_standardized(path));
}

std::string ProviderFiles::ext(std::string_view address, std::string_view fallback) {
  const std::string extension = media_scanner::path_extension(url_last_path_component(address));
  // The size is in bytes, so six or more is refused before the letters are looked at.
  if (extension.empty() || extension.size() >= 6) return std::string(fallback);
  std::string lower;
  for (char c : extension) {
    if (!is_ascii_alnum(c)) return std::string(fallback);
    lower += ascii_lower(c);
  }
  return lower;
}

std::filesystem::path ProviderFiles::original(const std::filesystem::path& folder, std::string_view ext) {
  std::string name = "original." + to_lower(ext);
  for (char& c : name) {
    // Dots can stay, because ".." steps up only as a component of its own and "original." always
    // comes first.
    if (c == '/' || c == '\0') c = '_';
  }
  return folder / name;
}

std::string ProviderFiles::title(std::string_view name) {
  std::string_view trimmed = name;
  while (!trimmed.empty() && trimmed.front() == ':') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == ':') trimmed.remove_suffix(1);
  std::string spaced;
  for (std::string_view character : characters(trimmed)) {
    // Compared by whole character, so only one that is exactly "_" or "-" becomes a space.
    spaced += (character == "_" || character == "-") ? std::string_view(" ") : character;
  }
  std::vector<std::string_view> words;
  // The words are views into spaced, which must stay unchanged until they have been joined.
  std::string_view rest = spaced;
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    const std::string_view word = rest.substr(0, space);
    if (!word.empty()) words.push_back(word);
    if (space == std::string_view::npos) break;
    rest.remove_prefix(space + 1);
  }
  // Gives back the name as it came, not the trimmed one, so "::" stays "::".
  if (words.empty()) return std::string(name);
  const std::size_t first_end = character_end(words.front(), 0);
  // Only the first character goes through to_upper, and the rest is appended apart because the
  // upper-case form may have another length.
  std::string out = to_upper(words.front().substr(0, first_end));
  out += words.front().substr(first_end);
  for (std::size_t i = 1; i < words.size(); ++i) {
    out += ' ';
    out += words[i];
  }
  return out;
}

Result<void, std::error_code> write_atomic(const std::filesystem::path& target, std::string_view bytes) {
  // The helper takes the bytes first and the target second, the reverse of this function.
  return write_atomically(bytes, target);
}

std::string new_uuid() {
  static std::atomic<std::uint64_t> counter{0};
  // Tells apart calls by one thread that read the same clock time; fetch_add gives each caller its
  // own number.
  const std::uint64_t count = counter.fetch_add(1);
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  // Only the part below a second: 12.5 s gives 12 and 500000000, padded to nine digits in the
  // seed.
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  const std::string seed = fmt::format("{}.{:09}|{}|{}|{}", seconds.count(), nanos.count(), ::getpid(),
                                       std::hash<std::thread::id>()(std::this_thread::get_id()), count);
  const Sha256Digest digest = Sha256::of(seed);
  // Half of the 32-byte digest is enough: 16 bytes make the 32 digits that are cut up below.
  const std::string hex = uppercase_hex(std::span<const std::uint8_t>(digest.data(), 16));
  return fmt::format("{}-{}-{}-{}-{}", hex.substr(0, 8), hex.substr(8, 4), hex.substr(12, 4), hex.substr(16, 4),
                     hex.substr(20, 12));
}

std::string url_last_path_component(std::string_view address) {
  std::string_view cut = address.substr(0, address.find_first_of("?#"));
  std::string_view path = cut;
  if (const std::size_t scheme = cut.find("://"); scheme != std::string_view::npos) {
    const std::size_t slash = cut.find('/', scheme + 3);
    path = slash == std::string_view::npos ? std::string_view() : cut.substr(slash);
  }
  // Decoding comes before the split, so an escaped slash separates like a plain one and can't end
  // up inside the name.
  const std::string decoded = percent_decoded(path).value_or(std::string(path));
  const std::string last = last_path_component(decoded);
  // "/" (a path of slashes only), "." and ".." name no file inside a folder; a NUL ends a name early.
  if (last == "/" || last == "." || last == ".." || last.find('\0') != std::string::npos) return {};
  return last;
}

std::vector<std::string> split_first_nonempty(std::string_view text, std::string_view separator) {
  // An empty separator has to leave here, since the loop below would match it for ever without
  // removing anything.
  if (separator.empty()) return text.empty() ? std::vector<std::string>() : std::vector<std::string>{std::string(text)};
  while (text.substr(0, separator.size()) == separator) text.remove_prefix(separator.size());
  if (text.empty()) return {};
  const std::size_t at = text.find(separator);
  if (at == std::string_view::npos) return {std::string(text)};
  // In "a:" the separator is at 1 and 1 + 1 is the size, so the result is one part and not a
  // second, empty one.
  if (at + separator.size() == text.size()) return {std::string(text.substr(0, at))};
  return {std::string(text.substr(0, at)), std::string(text.substr(at + separator.size()))};
}

}  // namespace corvelin
