/*
 * Sends requests through a URL session and builds the addresses for them. Each of the three
 * request methods first passes a guard that confines test processes to loopback, then calls the
 * session and turns its failure into a network error; a download also moves the finished file to
 * its destination. The address functions work as a pair: existing query text is decoded and then
 * encoded again together with the new items, so old and new parts end up in one form.
 */
#include "assets/http/http_transport.h"

#include <curl/curl.h>

#include <system_error>

#include <fmt/format.h>

#include "assets/provider/provider_files.h"
#include "core/files/atomic_write.h"
#include "core/files/suite_names.h"
#include "core/json/utf8.h"
#include "core/text/ascii_text.h"

namespace corvelin {

namespace {

constexpr std::string_view kEngineVersion = "0.1.0";
constexpr std::string_view kSystemName = "Linux";

TransportError from_session(const MediaError& error) { return TransportError::network(error.text()); }

// Returns without effect outside a test process. Callers run it before they touch the session, so
// a refused address causes no traffic.
Result<void, TransportError> guard(const net::URLRequest& request) {
  if (suite_names::is_test_process() && !reaches_only_loopback(request.url)) {
    return unexpected(TransportError::network(test_refusal(request.url)));
  }
  return {};
}

// libcurl allocates the text, so it is copied and then released with curl_free. A part that is
// missing gives an empty string, which matches no accepted scheme or host.
std::string curl_part(CURLU* parsed, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(parsed, part, &text, 0) != CURLUE_OK || !text) return {};
  std::string copy(text);
  curl_free(text);
  return copy;
}

// Publishes the session's finished file at `destination` in one step, through core's streamed write: moved (or,
// across volumes, copied) into the write's temporary, then committed.
Result<void, TransportError> put_in_place(const std::filesystem::path& downloaded,
                                          const std::filesystem::path& destination) {
  std::error_code error;
  // Failures delete the downloaded file too, so nobody is left owning it. If it was already
  // renamed away, the removal finds nothing and its error is dropped.
  const auto fail = [&](const std::error_code& why) -> Result<void, TransportError> {
    std::error_code ignored;
    std::filesystem::remove(downloaded, ignored);
    return unexpected(TransportError::network(why.message()));
  };
  // A bare file name has no parent, and an empty path can't be created as a directory.
  if (destination.has_parent_path()) {
    std::filesystem::create_directories(destination.parent_path(), error);
    if (error) return fail(error);
  }
  StreamedWrite out(destination);
  // A rename doesn't work between file systems; whatever made it fail, a copy is tried next and
  // its result decides.
  std::filesystem::rename(downloaded, out.temporary(), error);
  if (error) {
    std::filesystem::copy_file(downloaded, out.temporary(), std::filesystem::copy_options::overwrite_existing, error);
    if (error) return fail(error);
    // The copy is complete by now, so a source that can't be deleted doesn't fail the download.
    std::filesystem::remove(downloaded, error);
  }
  if (auto committed = out.commit(); !committed) return fail(committed.error());
  return {};
}

// "&", "=", "#" and "%" are left out because they would change how the address is split or
// decoded. "+" passes here and is dealt with by appending_query_items.
constexpr bool passes_unencoded(unsigned char c) {
  if (c < 0x80 && (is_ascii_alnum(static_cast<char>(c)))) return true;
  return std::string_view("!$'()*+,-./:;?@_~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string transport_user_agent() { return fmt::format("SVEngine/{} ({} video editor)", kEngineVersion, kSystemName); }

bool reaches_only_loopback(std::string_view address) {
  // libcurl reads a C string and would stop at the NUL, so the check would cover just the front of
  // the address.
  if (address.find('\0') != std::string_view::npos) return false;
  CURLU* parsed = curl_url();
  if (!parsed) return false;
  std::string text(address);
  // No flags are given, so an address without a scheme isn't completed by a guess but fails to
  // parse, and the result is false.
  bool ok = curl_url_set(parsed, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK;
  std::string scheme = ok ? ascii_lowered(curl_part(parsed, CURLUPART_SCHEME)) : "";
  std::string host = ok ? ascii_lowered(curl_part(parsed, CURLUPART_HOST)) : "";
  curl_url_cleanup(parsed);
  // Compares the parsed host, so "localhost" inside a path, a user name or a longer host name
  // doesn't count. https is refused even for this machine.
  return scheme == "http" && (host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1");
}

std::string test_refusal(std::string_view address) {
  return fmt::format("A test tried to reach {}. Tests use local servers or a fixture transport.", address);
}

std::shared_ptr<URLSessionTransport> URLSessionTransport::create() {
  net::URLSessionConfiguration configuration;
  configuration.http_additional_headers.emplace_back("User-Agent", transport_user_agent());
  configuration.timeout_interval_for_request = 60;
  configuration.timeout_interval_for_resource = 3600;
  // The constructor is private, which rules out make_shared.
  return std::shared_ptr<URLSessionTransport>(new URLSessionTransport(net::URLSession::make(configuration)));
}

Result<net::DataAnswer, TransportError> URLSessionTransport::data(const net::URLRequest& request) {
  TRY(guard(request));
  net::DownloadWatch watch;
  auto answer = session_.data(request, watch, kMemoryLimit);
  if (!answer) return unexpected(from_session(answer.error()));
  return std::move(answer).value();
}

Result<net::HTTPURLResponse, TransportError> URLSessionTransport::download(const net::URLRequest& request,
                                                                           const std::filesystem::path& destination,
                                                                           std::optional<std::uint64_t> size_limit) {
  TRY(guard(request));
  net::DownloadWatch watch;
  // The session collects the body in a file of its own; the destination isn't touched until the
  // transfer has succeeded.
  auto answer = session_.download(request, watch, size_limit.value_or(kDownloadLimit));
  if (!answer) return unexpected(from_session(answer.error()));
  TRY(put_in_place(answer->file, destination));
  return std::move(answer->response);
}

Result<net::DataAnswer, TransportError> URLSessionTransport::upload(const net::URLRequest& request,
                                                                    const std::vector<net::BodyPiece>& pieces) {
  TRY(guard(request));
  net::DownloadWatch watch;
  auto answer = session_.upload(request, pieces, watch, kMemoryLimit);
  if (!answer) return unexpected(from_session(answer.error()));
  return std::move(answer).value();
}

void encode_query_part(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    // Has to be unsigned: a negative char would give a wrong index into the digits. Byte 0xC3
    // splits into 12 and 3 and becomes "%C3".
    auto byte = static_cast<unsigned char>(c);
    if (passes_unencoded(byte)) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
}

// "%41" gives 4 * 16 + 1 = 65, "A". A "+" stays a plus and doesn't become a space.
std::optional<std::string> removing_percent_encoding(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must lie inside the text: "%4" has size 2 and fails, "%41" has size 3 and
    // passes.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = ascii_hex_value(text[i + 1]);
    int low = ascii_hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  // Checked on the whole result, since one character may be spread over several escapes.
  if (!utf8::is_valid(out)) return std::nullopt;
  return out;
}

// For example "a?x=1&y#f" with the item z = "1+1" becomes "a?x=1&y&z=1%2B1#f".
std::string appending_query_items(std::string_view address, const std::vector<URLQueryItem>& items) {
  std::optional<std::string_view> fragment;
  // The fragment comes off first, because a "?" after the "#" belongs to it and doesn't start a
  // query.
  if (auto hash = address.find('#'); hash != std::string_view::npos) {
    fragment = address.substr(hash + 1);
    address = address.substr(0, hash);
  }
  std::string_view base = address;
  std::vector<URLQueryItem> all;
  if (auto question = address.find('?'); question != std::string_view::npos) {
    base = address.substr(0, question);
    std::string_view query = address.substr(question + 1);
    // Decoding first keeps "%20" from turning into "%2520". A part that doesn't decode is taken
    // literally, so "%zz" leaves as "%25zz".
    auto decoded = [](std::string_view part) { return removing_percent_encoding(part).value_or(std::string(part)); };
    while (!query.empty()) {
      auto amp = query.find('&');
      std::string_view piece = query.substr(0, amp);
      // Splits at the first "="; later ones belong to the value and leave as "%3D". "x=" keeps an
      // empty value and so its "=", unlike plain "x".
      if (auto equals = piece.find('='); equals != std::string_view::npos) {
        all.push_back({decoded(piece.substr(0, equals)), decoded(piece.substr(equals + 1))});
      } else {
        all.push_back({decoded(piece), std::nullopt});
      }
      if (amp == std::string_view::npos) break;
      query.remove_prefix(amp + 1);
      if (query.empty()) all.push_back({"", std::nullopt});  // a trailing "&" leaves an empty piece
    }
  }
  all.insert(all.end(), items.begin(), items.end());

  std::string written;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i > 0) written.push_back('&');
    encode_query_part(all[i].name, written);
    if (all[i].value) {
      written.push_back('=');
      encode_query_part(*all[i].value, written);
    }
  }
  std::string result(base);
  result.push_back('?');
  // Many servers read a bare "+" in a query as a space. The encoder never produces one itself, so
  // each "+" found here is a literal plus.
  for (char c : written) {
    if (c == '+') {
      result += "%2B";
    } else {
      result.push_back(c);
    }
  }
  if (fragment) {
    result.push_back('#');
    result.append(*fragment);
  }
  return result;
}

// The new UUID keeps two downloads to one destination apart, and staying in the same folder lets
// the finished file be renamed into place. The lossy conversion makes the name valid UTF-8 before
// it is formatted.
std::filesystem::path staged_beside(const std::filesystem::path& destination) {
  std::string name = utf8::lossy(destination.filename().string());
  return destination.parent_path() / fmt::format(".{}.{}{}", name, new_uuid(), ".partial");
}

}  // namespace corvelin
