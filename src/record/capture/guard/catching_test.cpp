/*
 * Runs small throwing and returning callables through `catching` and compares the sentence or
 * value that comes out. The first test covers the branches of `reason` by table, the second the
 * calls that don't throw.
 */
#include "record/capture/guard/catching.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvelin::record {
namespace {

// Has no std::exception base and is no text, so it reaches the catch-all branch.
struct OddThing {};

class SilentError : public std::exception {
 public:
  const char* what() const noexcept override { return ""; }
};

// Its text is non-empty but equals the placeholder, which `reason` treats as saying nothing.
class PlaceholderError : public std::exception {
 public:
  const char* what() const noexcept override { return "unknown exception"; }
};

TEST(Catching, AnExceptionBecomesItsSentence) {
  struct Case {
    const char* name;
    std::function<int()> work;
    std::string pattern;  // a regular expression over the whole text
  };
  // Addresses differ between runs, so they are matched as hexadecimal digits; parentheses and the
  // closing full stop are escaped because the whole text must match.
  const std::vector<Case> cases = {
      {"a standard exception gives its text, nothing added", []() -> int { throw std::runtime_error("device busy"); },
       "device busy"},
      {"an empty text is told by the debug form, the reason left empty", []() -> int { throw SilentError(); },
       R"(exception <corvelin::record::\(anonymous namespace\)::SilentError: 0x[0-9a-f]+> reason: )"},
      {"the placeholder text is told by the debug form too", []() -> int { throw PlaceholderError(); },
       R"(exception <corvelin::record::\(anonymous namespace\)::PlaceholderError: 0x[0-9a-f]+> reason: unknown exception)"},
      {"a thrown text is that text", []() -> int { throw "no frames"; }, "no frames"},
      {"any other value is named by its type", []() -> int { throw OddThing(); },
       R"(exception <corvelin::record::\(anonymous namespace\)::OddThing>)"},
      {"a number too", []() -> int { throw 42; }, "exception <int>"},
      {"a thrown null pointer carries nothing", []() -> int { throw nullptr; },
       R"(The capture call threw an exception with nothing in it\.)"},
      {"a null text likewise", []() -> int { throw static_cast<const char*>(nullptr); },
       R"(The capture call threw an exception with nothing in it\.)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto caught = catching(c.work);
    ASSERT_FALSE(caught);
    EXPECT_TRUE(std::regex_match(caught.error(), std::regex(c.pattern))) << caught.error();
  }
  // Called directly, because `catching` passes on an exception that is being handled, which is
  // never null.
  EXPECT_EQ(reason(std::exception_ptr()), kEmptyException);
}

TEST(Catching, TheWorksOwnResultIsItsValue) {
  EXPECT_EQ(*catching([] { return 7; }), 7);
  int ran = 0;
  // A callable without a value gives an empty ok result; the counter shows that it ran exactly
  // once.
  EXPECT_TRUE(catching([&] { ++ran; }));
  EXPECT_EQ(ran, 1);
  // The call's own error is the value, apart from the guard's error.
  const auto refused = catching([]() -> Result<void, std::string> { return unexpected(std::string("no camera")); });
  ASSERT_TRUE(refused);
  // The outer result is ok since nothing was thrown; only the inner one holds the refusal.
  ASSERT_FALSE(*refused);
  EXPECT_EQ(refused->error(), "no camera");
}

}  // namespace
}  // namespace corvelin::record
