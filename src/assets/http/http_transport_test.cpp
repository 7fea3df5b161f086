/*
 * Checks the query-string helpers, the staging names and `URLSessionTransport`. The helpers run on
 * tables of inputs and exact outputs, with no network. Most transport tests start a
 * `ScriptedHttpServer` in the process, send real requests to its address and compare the answer,
 * the file written or the requests the server recorded. The guard test instead expects refusals
 * for hosts that aren't loopback. Downloads and uploads use files in a `ScratchFolder` of the
 * test's own.
 */
#include "assets/http/http_transport.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "core/files/read_whole_file.h"
#include "core/files/suite_names.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/io/testing/scripted_http_server.h"

namespace corvelin {
namespace {

using net::ScriptedHttpServer;
using testing_support::ScratchFolder;

// Returns the text after "?" up to "#", or to the end when there is no fragment. An address
// without "?" comes back from its start, because npos + 1 wraps to 0.
std::string query_part_of(std::string_view address) {
  auto at = address.find('?');
  auto hash = address.find('#');
  return std::string(address.substr(at + 1, hash == address.npos ? address.npos : hash - at - 1));
}

TEST(QueryItems, AppendingTable) {
  struct Case {
    std::string address;
    std::vector<URLQueryItem> items;
    std::string expected;
  };
  // Whole strings are compared because order, empty pieces and a bare "?" all count: an empty item
  // list still ends in "s?", and "a&&b" keeps its empty middle piece. An item without a value
  // writes just "n", one with an empty value writes "k=".
  const std::vector<Case> cases = {
      {"https://a.test/s?lang=en",
       {{"q", "red car"}, {"safesearch", "true"}},
       "https://a.test/s?lang=en&q=red%20car&safesearch=true"},
      // A plus sign always leaves encoded, the fragment stays at the end unchanged.
      {"https://a.test/s?a=1%2B2#part", {{"b", "x+y"}}, "https://a.test/s?a=1%2B2&b=x%2By#part"},
      {"https://a.test/s", {}, "https://a.test/s?"},
      // A piece without "=" stays a bare name; a value that isn't valid encoding is kept and its % encoded.
      {"https://a.test/s?flag&v=%zz", {{"n", std::nullopt}}, "https://a.test/s?flag&v=%25zz&n"},
      // Existing items are decoded and written again in the one encoding.
      {"https://a.test/s?q=a+b&r=%7e", {}, "https://a.test/s?q=a%2Bb&r=~"},
      {"https://a.test/s?a&&b", {}, "https://a.test/s?a&&b"},
      {"https://a.test/s?", {{"k", ""}}, "https://a.test/s?k="},
      {"https://a.test/s?x=1#", {{"k", "&=#"}}, "https://a.test/s?x=1&k=%26%3D%23#"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(appending_query_items(c.address, c.items), c.expected) << c.address;
  }
  EXPECT_EQ(query_part_of(appending_query_items("https://a.test/?lang=en", {{"q", "red car"}})), "lang=en&q=red%20car");
}

TEST(QueryItems, EncodingAndDecodingTable) {
  // The last text is built with an explicit length of 2, since a plain literal would end at its
  // NUL byte.
  const std::vector<std::pair<std::string, std::string>> encoded = {
      {"a b", "a%20b"},
      {"a/b", "a/b"},
      {"é", "%C3%A9"},
      {"!$'()*+,-./:;?@_~", "!$'()*+,-./:;?@_~"},
      {"&=#%[]\"<>", "%26%3D%23%25%5B%5D%22%3C%3E"},
      {std::string("\0\x7f", 2), "%00%7F"},
  };
  for (const auto& [text, expected] : encoded) {
    // Starting from "x" shows that `encode_query_part` appends and keeps what the string already
    // held.
    std::string out = "x";
    encode_query_part(text, out);
    EXPECT_EQ(out, "x" + expected) << text;
  }

  // nullopt marks text that can't be decoded: a "%" without two hex digits after it, or bytes such
  // as %FF that aren't valid UTF-8. Empty text is valid and decodes to empty text.
  const std::vector<std::pair<std::string, std::optional<std::string>>> decoded = {
      {"%2f", "/"},          {"%2F", "/"},           {"", ""},
      {"a%20b", "a b"},      {"100%", std::nullopt}, {"%4", std::nullopt},
      {"%zz", std::nullopt}, {"%FF", std::nullopt},  {"%C3%A9", "é"},
  };
  for (const auto& [text, expected] : decoded) EXPECT_EQ(removing_percent_encoding(text), expected) << text;
}

TEST(StagingName, HiddenBesideTheDestinationAndFresh) {
  std::filesystem::path destination = "/some/folder/photo.jpg";
  auto first = staged_beside(destination);
  auto second = staged_beside(destination);
  // Staying in the destination's folder lets the finished file be renamed into place without a
  // copy between filesystems.
  EXPECT_EQ(first.parent_path(), destination.parent_path());
  EXPECT_TRUE(std::regex_match(first.filename().string(), std::regex(R"(\.photo\.jpg\.[0-9A-F-]{36}\.partial)")))
      << first;
  // Two downloads to one destination must not write the same staging file, so the 36-character
  // part differs between calls.
  EXPECT_NE(first, second);
}

TEST(URLSessionTransport, TestGuardReadsTheParsedHost) {
  for (const char* outside :
       {"https://example.com/", "http://127.0.0.1.evil.test/", "http://localhost@evil.test/", "https://127.0.0.1/",
        "http://localhost.evil.test:80/", "ftp://127.0.0.1/", "127.0.0.1/x", "http://[::2]/"}) {
    EXPECT_FALSE(reaches_only_loopback(outside)) << outside;
  }
  // Port, path and query don't matter, and upper case in the scheme or host changes nothing.
  for (const char* inside :
       {"http://127.0.0.1:8080/a?b=c", "http://localhost/", "http://[::1]:99/", "HTTP://LocalHost/"}) {
    EXPECT_TRUE(reaches_only_loopback(inside)) << inside;
  }

  // Stops in a process that isn't marked as a test, before the loop below asks the transport for
  // outside hosts.
  ASSERT_TRUE(suite_names::is_test_process()) << "run under CTest or with CORVELIN_TESTING set";
  auto transport = URLSessionTransport::create();
  for (const char* outside : {"http://127.0.0.1.evil.test/", "http://localhost@evil.test/"}) {
    auto answer = transport->data(net::URLRequest::make(outside));
    ASSERT_FALSE(answer) << outside;
    EXPECT_EQ(answer.error(), TransportError::network(test_refusal(outside)));
    ScratchFolder folder("transport-guard");
    auto download = transport->download(net::URLRequest::make(outside), folder / "x", std::nullopt);
    ASSERT_FALSE(download);
    EXPECT_EQ(download.error(), TransportError::network(test_refusal(outside)));
    EXPECT_FALSE(std::filesystem::exists(folder / "x"));
  }
  EXPECT_EQ(test_refusal("https://x.test/"),
            "A test tried to reach https://x.test/. Tests use local servers or a fixture transport.");
}

TEST(URLSessionTransport, SendsWithItsUserAgentAndAnyStatusIsAnAnswer) {
  ScriptedHttpServer server([](const auto& request, auto& connection) {
    connection.reply(request.target == "/missing" ? 404 : 200, "body of " + request.target);
  });
  auto transport = URLSessionTransport::create();
  auto answer = transport->data(net::URLRequest::make(server.url("/a/b?c=d")));
  ASSERT_TRUE(answer) << std::get<TransportError::Network>(answer.error().value).message;
  EXPECT_EQ(answer->body, "body of /a/b?c=d");
  EXPECT_EQ(answer->response.status_code, 200);
  auto missing = transport->data(net::URLRequest::make(server.url("/missing")));
  ASSERT_TRUE(missing);
  // A 404 comes back as a value; turning a status into an error is left to the caller, as
  // `ProviderHTTP` does.
  EXPECT_EQ(missing->response.status_code, 404);
  EXPECT_EQ(net::header_value(server.requests().at(0).headers, "User-Agent"), "SVEngine/0.1.0 (Linux video editor)");
}

TEST(URLSessionTransport, DownloadMakesTheFolderAndReplacesAFile) {
  ScriptedHttpServer server([](const auto&, auto& connection) { connection.reply(200, "fresh bytes"); });
  auto transport = URLSessionTransport::create();
  ScratchFolder folder("transport-download");
  // Neither "not" nor "yet" exists, so the transport has to make both folders.
  auto nested = folder.path() / "not" / "yet" / "there.bin";
  ASSERT_TRUE(transport->download(net::URLRequest::make(server.url("/f")), nested, std::nullopt));
  EXPECT_EQ(read_whole_file(nested).value(), "fresh bytes");

  auto existing = folder / "existing.bin";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // download starts. Its 27 bytes are more than the 11 new ones, so a leftover tail would show up
  // in the comparison.
  std::ofstream(existing) << "an older and longer content";
  ASSERT_TRUE(transport->download(net::URLRequest::make(server.url("/f")), existing, std::nullopt));
  EXPECT_EQ(read_whole_file(existing).value(), "fresh bytes");
}

TEST(URLSessionTransport, ABodyOverTheLimitFailsAndLeavesNothing) {
  ScriptedHttpServer server([](const auto&, auto& connection) { connection.reply(200, std::string(5000, 'x')); });
  auto transport = URLSessionTransport::create();
  ScratchFolder folder("transport-limit");
  auto destination = folder / "big.bin";
  // The server sends 5000 bytes against a limit of 1000.
  auto answer = transport->download(net::URLRequest::make(server.url("/big")), destination, 1000);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), TransportError::network("The download is larger than expected."));
  EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST(URLSessionTransport, UploadStreamsThePiecesInOrder) {
  ScriptedHttpServer server([](const auto& request, auto& connection) { connection.reply(200, request.body); });
  ScratchFolder folder("transport-upload");
  auto file = folder / "voice.wav";
  std::ofstream(file) << "0123456789";
  auto transport = URLSessionTransport::create();
  net::URLRequest request = net::URLRequest::make(server.url("/up"));
  request.http_method = "POST";
  // Offset 2 and length 5 of "0123456789" give "23456". The server echoes the body, so the answer
  // shows the pieces in the order they were sent.
  auto answer = transport->upload(request, {std::string("head-"), net::FileRange{file, 2, 5}, std::string("-tail")});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "head-23456-tail");
  EXPECT_EQ(server.requests().at(0).method, "POST");
}

}  // namespace
}  // namespace corvelin
