/*
 * Tests the request, reply and project conversions by comparing decoded records, error texts and
 * compact JSON. Request cases go through decode_request, and failures are flattened to one string
 * by a helper. The project case makes a round trip through project and read_project, then skips
 * the first of them to show that numeric dates are read too.
 */
#include "api/codecs/service_json.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "api/service/basic_requests.h"
#include "core/json/parse.h"
#include "core/model/project.h"

namespace corvelin::service_json {
namespace {

using namespace service_requests;

// Gives "decoded" on success and "code: message" on failure, so one string comparison covers both
// the outcome and the wording.
template <class T>
std::string failure(std::string_view body) {
  const auto decoded = decode_request<T>(body);
  return decoded ? "decoded" : decoded.error().code + ": " + decoded.error().message;
}

TEST(ServiceJson, RequestBodies) {
  for (const std::string_view blank : {"", " ", "\r\n", "\t \n"}) {
    EXPECT_TRUE(decode_request<StatusRequest>(blank).has_value()) << "[" << blank << "]";
    // The fallback of 7 differs from the default record, so a failed decode cannot pass for a good
    // one.
    EXPECT_EQ(decode_request<HistoryRequest>(blank).value_or(HistoryRequest{7}), HistoryRequest{});
  }
  EXPECT_EQ(failure<StatusRequest>("{"), "badRequest: The JSON couldn't be read: The given data was not valid JSON.");
  // null is valid JSON, so this failure is about fitting the record and not about parsing.
  EXPECT_TRUE(failure<StatusRequest>("null").starts_with("badRequest: ")) << failure<StatusRequest>("null");
  EXPECT_TRUE(failure<HistoryRequest>(R"({"limit":"10"})").starts_with("badRequest: "));
  // An explicit null limit counts as no limit, and the next case shows that unknown keys are
  // ignored.
  EXPECT_EQ(decode_request<HistoryRequest>(R"({"limit":null})")->limit, std::nullopt);
  EXPECT_EQ(decode_request<HistoryRequest>(R"({"limit":10,"other":1})")->limit, 10);
  EXPECT_FALSE(decode_request<HistoryRequest>(R"({"limit":"10"})").error().revision.has_value());

  const auto undo = decode_request<UndoRequest>(R"({"expectedRevision":4,"count":2})");
  ASSERT_TRUE(undo.has_value());
  EXPECT_EQ(undo->expectedRevision, 4);
  EXPECT_EQ(undo->count, 2);
  EXPECT_EQ(decode_request<WatchRequest>(R"({"revision":3,"timeout":2.5})")->timeout, 2.5);
  // An integer is accepted for "since" and kept as its decimal text, while 1.5 below is refused.
  EXPECT_EQ(decode_request<DiffRequest>(R"({"since":12})")->since, "12");
  EXPECT_EQ(decode_request<DiffRequest>(R"({"since":"snap"})")->since, "snap");
  EXPECT_TRUE(failure<DiffRequest>(R"({"since":1.5})").starts_with("badRequest: ")) << failure<DiffRequest>("{}");
  EXPECT_EQ(decode_request<GraphicsListRequest>(R"({"template":"lower"})")->template_, "lower");
}

TEST(ServiceJson, ConformingAndEncoding) {
  const double inf = std::numeric_limits<double>::infinity();
  // The non-finite values sit inside an array and an object, so the test fails if conforming stops
  // at the top level.
  Array list{Json(-inf), Json(2.5), Json(std::numeric_limits<double>::quiet_NaN())};
  Object inner;
  inner.set("peak", Json(inf));
  inner.set("n", Json(std::int64_t{3}));
  Object outer;
  outer.set("list", Json(std::move(list)));
  outer.set("inner", Json(std::move(inner)));
  // The expected text has the keys in alphabetical order although "list" and "peak" were set
  // first.
  EXPECT_EQ(to_compact(conforming(Json(std::move(outer)))),
            R"({"inner":{"n":3,"peak":"inf"},"list":["-inf",2.5,"nan"]})");

  const ErrorEnvelope envelope{ServiceError::create(ServiceErrorCode::overlap, "No room.")};
  const std::string text = encode(envelope);
  EXPECT_EQ(text, R"({"error":{"code":"overlap","message":"No room."}})");
  EXPECT_EQ(decode_error_envelope(text).value_or(ErrorEnvelope{}), envelope);
  // The empty body fails here, unlike in decode_request, because replies are parsed without the {}
  // rule.
  EXPECT_FALSE(decode_error_envelope("").has_value());
  EXPECT_FALSE(decode_error_envelope(R"({"code":"x"})").has_value());
  EXPECT_TRUE(decode_value("[1,null]").has_value());
}

TEST(ServiceJson, ScriptDatesTravelAsText) {
  Project p = Project::create("P");
  p.production = Production{};
  ProductionScript captured;
  captured.id = "s1";
  // The fraction .7 tells cutting from rounding: the wire must hold second 1, not 2.
  captured.capturedAt = Date{1.7};
  ProductionScript plain;
  plain.id = "s2";
  p.production->scripts = {captured, plain};

  const Json wire = project(p);
  const Json& scripts = *wire.as_object()->find("production")->as_object()->find("scripts");
  EXPECT_EQ(*(*scripts.as_array())[0].as_object()->find("capturedAt"), Date{1.0}.to_iso_json());
  // A script without a date must have no key at all, not a null.
  EXPECT_EQ((*scripts.as_array())[1].as_object()->find("capturedAt"), nullptr);

  const auto back = read_project(wire);
  ASSERT_TRUE(back.has_value()) << back.error().to_string();
  // The round trip loses the fraction, so 1.7 comes back as 1.0.
  EXPECT_EQ(back->production->scripts[0].capturedAt, Date{1.0});
  // A number is passed on as it is.
  const auto numeric = read_project(JsonCodec<Project>::write(p));
  // This JSON comes straight from the codec and still has the number, so the fraction survives.
  ASSERT_TRUE(numeric.has_value());
  EXPECT_EQ(numeric->production->scripts[0].capturedAt, Date{1.7});
}

TEST(ServiceJson, IsoDate) {
  const Json object = *parse(R"({"at":"2001-01-01T00:00:10Z","bad":"yesterday"})");
  const Obj o = *Obj::of(object);
  // Date counts seconds from the start of 2001 in UTC, so ten seconds past that midnight is
  // Date{10}.
  EXPECT_EQ(iso_date(o, "at").value_or(Date{}), Date{10});
  const auto bad = iso_date(o, "bad");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().path, std::vector<std::string>{"bad"});
  EXPECT_EQ(iso_date(o, "missing").error().message, "no value for key \"missing\"");
}

}  // namespace
}  // namespace corvelin::service_json
