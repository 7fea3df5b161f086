/*
 * Pins the texts and codes that callers of the service see. The first tests cover the code names,
 * the JSON form and the conversions from other error types; the last two cover the sentences made
 * from decoding failures. Most expectations compare whole strings, so a change of wording in an
 * error type or in the decoder's matching shows up here.
 */
#include "api/errors/service_error.h"

#include <gtest/gtest.h>

#include "api/errors/copy_error.h"
#include "api/errors/decoding_error_text.h"
#include "assets/asset_error.h"
#include "core/editing/edit_error.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

using C = ServiceErrorCode;

TEST(ServiceError, CodesByWireName) {
  EXPECT_EQ(service_error_code_from_raw("badRequest"), C::badRequest);
  EXPECT_EQ(service_error_code_from_raw("internalError"), C::internalError);
  // Fixes the position of the last code. Inserting or removing a code anywhere before it moves
  // this number, and with it the order that the HTTP status table follows.
  EXPECT_EQ(static_cast<int>(C::internalError), 12);
  // Lookup neither folds case nor trims spaces, and an empty name finds nothing.
  for (const char* other : {"BadRequest", "badrequest", "", " locked"})
    EXPECT_EQ(service_error_code_from_raw(other), std::nullopt) << other;
  EXPECT_EQ(ServiceError::create(C::staleRevision, "m").code, "staleRevision");
}

TEST(ServiceError, JsonAndEnvelope) {
  // Expected revision 4 against current revision 6: both numbers appear in the sentence, but only
  // 6 goes into the revision field.
  ServiceError e = ServiceError::from(EditError::changed(4, 6));
  EXPECT_EQ(error_envelope_text(e),
            "{\"error\":{\"code\":\"staleRevision\",\"message\":\"The project changed (expected revision 4, now 6). "
            "Re-read it and try again.\",\"revision\":6}}");
  // With no revision set, the key is left out altogether rather than written as null.
  EXPECT_EQ(to_compact(to_json(ServiceError::create(C::locked, "m"))), "{\"code\":\"locked\",\"message\":\"m\"}");

  // A code this build does not know must still be read and kept as text; only known_code() comes
  // back empty.
  auto read = from_json<ServiceError>(*parse_bytes(R"({"code":"x","message":"m"})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->code, "x");
  EXPECT_EQ(read->known_code(), std::nullopt);
  EXPECT_EQ(read->revision, std::nullopt);

  // One failure for each field: a missing code, a code that is a number, and a revision with a
  // fraction. An optional revision may be absent, but when present it must be an integer.
  for (const char* bad :
       {R"({"message":"m"})", R"({"code":1,"message":"m"})", R"({"code":"x","message":"m","revision":1.5})"})
    EXPECT_FALSE(from_json<ServiceError>(*parse_bytes(bad))) << bad;
}

// Has a row for each edit error that ServiceError::from handles. Only the changed(4, 6) row
// expects a revision, so a conversion that set one elsewhere would fail. A new alternative needs a
// row here as well as a handler.
TEST(ServiceError, FromEditError) {
  const struct {
    EditError error;
    C code;
    std::string message;
    std::optional<std::int64_t> revision;
  } cases[] = {
      {EditError::not_found("clip a"), C::notFound, "Not found: clip a", {}},
      {EditError::overlap("v1"), C::overlap, "Overlap: v1", {}},
      {EditError::locked("t"), C::locked, "Locked: t", {}},
      {EditError::invalid("x"), C::invalid, "Invalid edit: x", {}},
      {EditError::changed(4, 6), C::staleRevision,
       "The project changed (expected revision 4, now 6). Re-read it and try again.", 6},
      {EditError::not_implemented("Ripple trim"),
       C::notImplemented,
       "Ripple trim isn't built yet, so this doesn't work in this version of the engine.",
       {}},
  };
  for (const auto& c : cases) {
    const ServiceError e = ServiceError::from(c.error);
    EXPECT_EQ(e.known_code(), c.code) << c.message;
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.revision, c.revision) << c.message;
  }
}

TEST(ServiceError, FromAssetCopyAndIoErrors) {
  // These comparisons cover code, message and revision together, and create leaves the revision
  // empty, so they also check that asset errors carry none.
  EXPECT_EQ(ServiceError::from(AssetError::not_found("x")), ServiceError::create(C::notFound, "Not found: x"));
  EXPECT_EQ(ServiceError::from(AssetError::unsupported("P can't")), ServiceError::create(C::invalid, "P can't"));
  EXPECT_EQ(ServiceError::from(AssetError::http("P", 500, "b")),
            ServiceError::create(C::unavailable, "P returned HTTP 500: b"));
  EXPECT_EQ(ServiceError::from(AssetError::catalog("c")),
            ServiceError::create(C::internalError, "Asset catalogue error: c"));

  // A cancelled copy maps to unavailable and has "Cancelled." put before its fixed sentence, while
  // a failed copy below maps to internalError and keeps its own message untouched.
  EXPECT_EQ(ServiceError::from(CopyError::cancel()),
            ServiceError::create(C::unavailable,
                                 "Cancelled. The operation couldn\u2019t be completed. (CopyError error 1.)"));
  EXPECT_EQ(ServiceError::from(CopyError::failed("Couldn't read a: b.")),
            ServiceError::create(C::internalError, "Couldn't read a: b."));

  const ServiceError io = ServiceError::from(std::make_error_code(std::errc::no_such_file_or_directory));
  EXPECT_EQ(io.known_code(), C::internalError);
  // Looks for part of the message only, because the conversion appends the system's error number
  // after the text.
  EXPECT_NE(io.message.find("No such file or directory"), std::string::npos);
}

// Covers each branch of describe, with and without a path. A missing key leaves its own name out
// of the path in front, whereas a null keeps the full path. The rows with an empty path show that
// only the fallback adds the words about unreadable JSON; a recognised message stands alone.
TEST(DecodingErrorText, Describe) {
  const std::vector<std::string> blade_at = {"commands", "[0]", "blade", "at"};
  const struct {
    std::vector<std::string> path;
    std::string message;
    std::string sentence;
  } cases[] = {
      {blade_at, "expected a number", "commands[0].blade.at: expected a number"},
      {blade_at, "no value for key \"at\"", "commands[0].blade: missing \"at\""},
      {{"label"}, "no value for key \"label\"", "missing \"label\""},
      {{"label"}, "null for key \"label\"", "label: expected a value but found null"},
      {{"on"}, "expected a bool", "on: expected true or false"},
      {{"n"}, "number does not fit in an integer", "n: expected a number"},
      {{}, "expected an object", "expected an object"},
      {{}, "unexpected end", "The JSON couldn't be read: unexpected end"},
      {{"codec"},
       "cannot initialize Codec from invalid String value avi",
       "codec: avi isn't one of the allowed values"},
      {{"x"}, "Cannot Initialize Codec from invalid String value b", "x: b isn't one of the allowed values"},
      {{"x"}, "cannot initialize Codec", "x: cannot initialize Codec"},
      {{"[1]"},
       "Invalid number of keys found, expected one",
       "[1]: an edit command is an object with exactly one key, the command name, like {\"blade\": {\"at\": 12.5}}"},
      // 18 bytes: too short to name a key, so it falls through to the raw message.
      {{}, "no value for key \"", "The JSON couldn't be read: no value for key \""},
      {{}, "no value for key \"\"", "missing \"\""},
      {{"[0]", "label"}, "expected a string", "[0].label: expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(decoding_error_text::describe(DecodeError{c.path, c.message}), c.sentence);
}

// The marker is tested before the path is looked at, so path parts added while the error travels
// up through a decoder do not alter the finished sentence.
TEST(DecodingErrorText, PassthroughKeepsTheSentenceWhateverThePath) {
  const ServiceError e = ServiceError::create(C::invalid, "Speed must be one of 0.5, 1 or 2.");
  DecodeError d = decoding_error_text::passthrough(e);
  EXPECT_EQ(d.message, "\x01service:Speed must be one of 0.5, 1 or 2.");
  EXPECT_EQ(decoding_error_text::describe(d), e.message);
  EXPECT_EQ(decoding_error_text::describe(std::move(d).at("speed").at("[3]")), e.message);
}

}  // namespace
}  // namespace corvelin
