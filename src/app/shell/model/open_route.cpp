/*
 * Turns link texts into typed routes and a batch of routes into one plan. `route` trims the link
 * and picks a reader by its scheme; `plan` routes the links in order and sorts the results into a
 * package, sign-in codes and messages. `push` and `take` pass batches between threads through a
 * mutex-guarded queue, without looking inside them. `redacted` works on the raw text and needs no
 * route.
 */
#include "app/shell/model/open_route.h"

#include <mutex>

#include <fmt/format.h>

#include "app/library/package_name.h"
#include "core/json/utf8.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::open_route {
namespace {

constexpr std::string_view kProduct = "Nimbrello";
constexpr std::string_view kOwnScheme = "nimbrello";

struct Queue {
  std::mutex lock;
  std::vector<Batch> batches;
};

Queue& queue() {
  static Queue instance;
  return instance;
}

// The pieces of the text between separators, empty ones included.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

// The value of the first pair named `key` in the query: "+" read as a space, decoded and trimmed; none
// when there is no such pair or its value comes out empty.
std::optional<std::string> query_value(std::string_view query, std::string_view key) {
  for (std::string_view pair : split(query, '&')) {
    const std::size_t equals = pair.find('=');
    const std::string_view name = pair.substr(0, equals);
    // The name is decoded before comparing, so "%63=abc" also counts as "c". The first match
    // settles the result even when its value is empty: "c=&c=x" gives none.
    if (percent_decode(name) != key) continue;
    std::string value(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
    // Has to happen before decoding: "a+b" becomes "a b", while the "%2B" in "a%2Bb" is still
    // encoded here and comes out as a real plus.
    for (char& c : value) {
      if (c == '+') c = ' ';
    }
    const std::string decoded = percent_decode(value);
    const std::string_view trimmed = trim_whitespace_and_newlines(decoded);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
  }
  return std::nullopt;
}

// Takes what follows "file:". Only an empty host or "localhost" is accepted: "localhostx/y" leaves
// "x/y", which fails the check for a leading slash.
Route file_route(std::string_view rest) {
  if (!rest.starts_with("//")) return Ignored{};
  rest.remove_prefix(2);
  if (rest.starts_with("localhost")) rest.remove_prefix(std::string_view("localhost").size());
  if (!rest.starts_with('/')) return Ignored{};
  std::string path = percent_decode(rest);
  // Drops trailing slashes, so "/a//" becomes "/a"; a path of nothing but slashes finds no other
  // character and becomes "/".
  const std::size_t last = path.find_last_not_of('/');
  if (last == std::string::npos) return File{std::string("/")};
  path.resize(last + 1);
  return File{std::move(path)};
}

Route own_route(std::string_view rest) {
  // The fragment is cut before the query is looked for, so a "?" after the "#" starts no query.
  rest = rest.substr(0, rest.find('#'));
  const std::size_t question = rest.find('?');
  std::string_view path = rest.substr(0, question);
  // Without the check, npos + 1 would wrap to 0 and the whole text would be read as the query.
  const std::string_view query = question == std::string_view::npos ? std::string_view() : rest.substr(question + 1);
  while (path.starts_with("//")) path.remove_prefix(2);
  std::vector<std::string> segments;
  for (std::string_view segment : split(path, '/')) {
    // Decoding after the split keeps an encoded slash inside its segment. Empty segments are
    // dropped, so doubled and trailing slashes make no difference.
    if (!segment.empty()) segments.push_back(to_lower(percent_decode(segment)));
  }
  // Matches exactly these two segments. A missing code still makes a `SignIn`, holding none, so
  // the caller learns that the browser came back.
  if (segments == std::vector<std::string>{"connect", "done"}) return SignIn{query_value(query, "c")};
  return Unrecognised{};
}

}  // namespace

void push(Batch batch) {
  if (batch.empty()) return;
  Queue& q = queue();
  std::lock_guard hold(q.lock);
  q.batches.push_back(std::move(batch));
}

std::vector<Batch> take() {
  Queue& q = queue();
  std::vector<Batch> taken;
  std::lock_guard hold(q.lock);
  taken.swap(q.batches);
  return taken;
}

Route route(std::string_view link) {
  const std::string_view text = trim_whitespace_and_newlines(link);
  // A plain path is returned as written, without percent-decoding; one that contains "://" goes on
  // to the scheme check below.
  if (text.starts_with('/') && text.find("://") == std::string_view::npos) return File{std::string(text)};
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return Ignored{};
  const std::string scheme = ascii_lowered(text.substr(0, colon));
  const std::string_view rest = text.substr(colon + 1);
  if (scheme == "file") return file_route(rest);
  if (scheme == kOwnScheme) return own_route(rest);
  return Ignored{};
}

// The first file in the batch becomes the package and later ones are only named in a message. That
// message is added after the loop, once all names are known, so it follows those about
// unrecognised links.
Plan plan(std::span<const std::string> batch) {
  Plan plan;
  std::vector<std::string> not_opened;
  for (const std::string& link : batch) {
    const Route routed = route(link);
    if (const File* file = std::get_if<File>(&routed)) {
      if (!plan.package) {
        plan.package = file->path;
      } else {
        not_opened.push_back(library::package_name(file->path));
      }
    } else if (const SignIn* sign_in = std::get_if<SignIn>(&routed)) {
      plan.sign_in_codes.push_back(sign_in->code);
    } else if (std::holds_alternative<Unrecognised>(routed)) {
      plan.messages.push_back(fmt::format("{} doesn't know what this link asks for: {}", kProduct, link));
    }
  }
  if (plan.package && !not_opened.empty()) {
    plan.messages.push_back(fmt::format("{} opens one project at a time: opened {}; not opened: {}.", kProduct,
                                        library::package_name(*plan.package), fmt::join(not_opened, ", ")));
  }
  return plan;
}

std::string percent_decode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bound makes sure both digits exist: in "a%4" the "%" is at 1 and 1 + 2 is not below the
    // size 3, so it is kept as it is.
    if (text[i] == '%' && i + 2 < text.size() && ascii_hex_value(text[i + 1]) >= 0 &&
        ascii_hex_value(text[i + 2]) >= 0) {
      decoded.push_back(static_cast<char>(ascii_hex_value(text[i + 1]) * 16 + ascii_hex_value(text[i + 2])));
      // Skips the two digits, and the decoded byte is not scanned again: "%2541" gives "%41", not
      // "A".
      i += 2;
    } else {
      decoded.push_back(text[i]);
    }
  }
  // The fallback covers the whole text, so "%41%ff" keeps its "%41" as well.
  if (!utf8::is_valid(decoded)) return std::string(text);
  return decoded;
}

std::string redacted(std::string_view link) {
  const std::size_t question = link.find('?');
  if (question == std::string_view::npos) return std::string(link);
  std::string out(link.substr(0, question + 1));
  bool first = true;
  for (std::string_view pair : split(link.substr(question + 1), '&')) {
    if (!first) out += '&';
    first = false;
    const std::size_t equals = pair.find('=');
    // The name is decoded only for the comparison and written out as it was spelled. The split is
    // at the first "=", so for "key=a=b" all of "a=b" is hidden.
    if (equals != std::string_view::npos && equals_ignoring_ascii_case(percent_decode(pair.substr(0, equals)), "key")) {
      out += pair.substr(0, equals);
      out += "=<hidden>";
    } else {
      out += pair;
    }
  }
  return out;
}

}  // namespace corvelin::app::open_route
