/*
 * Checks the three merge patch functions: applying a patch, making one from two states, and
 * patching a typed record. Most cases are tables of JSON texts, parsed on the way in and compared
 * as compact text on the way out, so the order of keys and the form of numbers are checked too.
 * Making and applying are also joined in a round trip, where the patch from base to updated,
 * applied to base, must give updated. Gadget and its JsonCodec stand in for a real record, so the
 * reader's defaults and errors can be seen acting on the merged value.
 */
#include "core/json/merge_patch.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

// Text that does not parse is recorded as a failure and becomes the null value, so the calling
// test goes on.
JSONValue patch_value_of(std::string_view text) {
  auto j = parse(text);
  EXPECT_TRUE(j) << text;
  return j ? JSONValue::from_json(*j).value() : JSONValue();
}

std::string patch_text_of(const JSONValue& v) { return to_compact(v.to_json()); }

TEST(MergePatch, Table) {
  struct Case {
    const char* patch;
    const char* target;
    const char* result;
  };
  // A null member removes a key or, where the key is absent, does nothing. The object around it
  // still lands: {"a":{"b":{"c":null}}} onto {} leaves "b" as an empty object. An object patch
  // drops a target that is not an object, so even {} turns 7 into {}.
  const Case cases[] = {
      {R"({"a":2})", R"({"a":1})", R"({"a":2})"},
      {R"({"b":2})", R"({"a":1})", R"({"a":1,"b":2})"},
      {R"({"a":null})", R"({"a":1,"b":2})", R"({"b":2})"},
      {R"({"c":null})", R"({"a":1})", R"({"a":1})"},
      {R"({"a":3})", R"({"a":[1,2]})", R"({"a":3})"},
      {R"({"a":[1]})", R"({"a":[1,2]})", R"({"a":[1]})"},
      {R"({"a":[{"b":null}]})", R"({})", R"({"a":[{"b":null}]})"},  // arrays land whole, nulls kept
      {R"({"a":{"b":4,"c":null}})", R"({"a":{"b":3,"c":5}})", R"({"a":{"b":4}})"},
      {R"({"a":{"b":{"c":null}}})", R"({})", R"({"a":{"b":{}}})"},
      {R"({"a":{"b":{"c":null,"d":1}}})", R"({"a":5})", R"({"a":{"b":{"d":1}}})"},
      {R"({"a":{"x":{"y":null}}})", R"({"a":{"w":0,"x":{"y":1,"z":2}}})", R"({"a":{"w":0,"x":{"z":2}}})"},
      {R"({"a":1,"b":null})", R"([1,2])", R"({"a":1})"},
      {R"({"a":1})", R"("text")", R"({"a":1})"},
      {R"({"a":1})", R"(null)", R"({"a":1})"},
      {R"([3])", R"({"a":1})", R"([3])"},
      {R"(null)", R"({"a":1})", R"(null)"},
      {R"("x")", R"(7)", R"("x")"},
      {R"({})", R"(7)", R"({})"},
      {R"({})", R"({"a":1})", R"({"a":1})"},
      {R"({"":1,"é":2})", R"({"z":0})", R"({"":1,"z":0,"é":2})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(patch_text_of(merge_patch(patch_value_of(c.patch), patch_value_of(c.target))), c.result)
        << c.patch << " onto " << c.target;
  }
}

TEST(MergePatch, LeavesItsInputsAlone) {
  const JSONValue patch = patch_value_of(R"({"a":{"b":null},"c":2})");
  const JSONValue target = patch_value_of(R"({"a":{"b":1},"d":3})");
  // merge_patch takes its target by value and moves members out of it; passing a const lvalue
  // makes the copy that is consumed, and the last check relies on that.
  EXPECT_EQ(patch_text_of(merge_patch(patch, target)), R"({"a":{},"c":2,"d":3})");
  EXPECT_EQ(patch_text_of(patch), R"({"a":{"b":null},"c":2})");
  EXPECT_EQ(patch_text_of(target), R"({"a":{"b":1},"d":3})");
}

TEST(MergePatchFrom, Table) {
  struct Case {
    const char* base;
    const char* updated;
    std::optional<const char*> patch;  // none: the two are equal
  };
  // Two objects are compared member by member, so only the changed inner member is named. Arrays
  // are replaced whole: [1,2] to [1,3] yields all of [1,3]. Numbers that are equal as doubles,
  // such as 1 and 1.0 or 0 and -0, yield no patch.
  const Case cases[] = {
      {R"({"a":1,"b":2})", R"({"a":1,"b":3,"c":4})", R"({"b":3,"c":4})"},
      {R"({"a":1,"b":2})", R"({"a":1})", R"({"b":null})"},
      {R"({"a":{"x":1,"y":2}})", R"({"a":{"x":1,"y":5}})", R"({"a":{"y":5}})"},
      {R"({"a":{"x":{"p":1}}})", R"({"a":{"x":{}}})", R"({"a":{"x":{"p":null}}})"},
      {R"({"a":{"x":1}})", R"({"a":{"x":1}})", std::nullopt},
      {R"({"a":[1,2]})", R"({"a":[1,3]})", R"({"a":[1,3]})"},
      {R"({"a":1})", R"({"a":1})", std::nullopt},
      {R"({"a":1})", R"({"a":1.0})", std::nullopt},
      {R"({"a":0})", R"({"a":-0})", std::nullopt},
      {"1", "1.0", std::nullopt},
      {"1", "\"1\"", R"("1")"},
      {R"({"a":1})", "[1]", "[1]"},
      {"[1]", R"({"a":1})", R"({"a":1})"},
      {"null", "null", std::nullopt},
      {R"({"a":1})", "null", "null"},
      {R"({"a":1})", R"({"a":{"b":1}})", R"({"a":{"b":1}})"},
      {R"({"a":{"b":1}})", R"({"a":1})", R"({"a":1})"},
      {R"({"a":1})", R"({"a":1,"b":null})", R"({"b":null})"},
      {R"({})", R"({})", std::nullopt},
  };
  for (const Case& c : cases) {
    const JSONValue base = patch_value_of(c.base);
    const JSONValue updated = patch_value_of(c.updated);
    auto patch = merge_patch_from(base, updated);
    // Fatal on purpose: past this line both optionals are either filled or empty, which the two
    // dereferences below depend on.
    ASSERT_EQ(patch.has_value(), c.patch.has_value()) << c.base << " -> " << c.updated;
    if (!patch) continue;
    EXPECT_EQ(patch_text_of(*patch), *c.patch) << c.base << " -> " << c.updated;
  }
}

TEST(MergePatchFrom, PatchTurnsBaseIntoUpdated) {
  // Round trips wherever the updated value holds no null member (a merge patch cannot say those).
  const char* pairs[][2] = {
      {R"({"a":1,"b":{"c":[1,{"d":2}],"e":"x"},"f":true})", R"({"a":2,"b":{"c":[1],"g":{"h":{}}},"i":[]})"},
      {R"({"a":{"b":{"c":{"d":1}}}})", R"({"a":{"b":{"c":{"e":1}}}})"},
      {R"([1,2])", R"({"a":{"b":3}})"},
      {R"({"k":"v"})", R"("text")"},
  };
  // The first pair shows each kind of change at once. Its patch is
  // {"a":2,"b":{"c":[1],"e":null,"g":{"h":{}}},"f":null,"i":[]}: nulls for the keys that went,
  // whole values for new or changed ones.
  for (const auto& pair : pairs) {
    const JSONValue base = patch_value_of(pair[0]);
    const JSONValue updated = patch_value_of(pair[1]);
    auto patch = merge_patch_from(base, updated);
    ASSERT_TRUE(patch) << pair[0];
    // Compared as values, not as text, so this holds up to JSONValue's own equality.
    EXPECT_EQ(merge_patch(*patch, base), updated) << pair[0] << " -> " << pair[1];
  }
  // A null member of the updated value comes out absent.
  const JSONValue base = patch_value_of(R"({"a":1})");
  // The patch here is {"b":null}, which is not empty although applying it to this base changes
  // nothing.
  auto patch = merge_patch_from(base, patch_value_of(R"({"a":1,"b":null})"));
  ASSERT_TRUE(patch);
  EXPECT_EQ(patch_text_of(merge_patch(*patch, base)), R"({"a":1})");
}

TEST(MergePatchFrom, NaNIsAlwaysAChange) {
  JSONObject o;
  o.set("a", JSONValue::from(std::nan("")));
  o.set("b", 1.0);
  const JSONValue v(o);
  auto patch = merge_patch_from(v, v);
  ASSERT_TRUE(patch);
  // Only "a" is in the patch: "b" is 1.0 on both sides and compares equal.
  ASSERT_EQ(patch->as_object()->size(), 1u);
  EXPECT_TRUE(std::isnan(*patch->as_object()->find("a")->as_number()));

  JSONObject nested;
  nested.set("x", v);
  // The NaN is now one object deeper. The inner diff reports it, and that alone makes the outer
  // patch non-empty.
  EXPECT_TRUE(merge_patch_from(JSONValue(nested), JSONValue(nested)));
}

// A small record of the kind the update commands patch: an id, an integer, a double and an optional.
struct Gadget {
  std::string id;
  // An integer, so the reader refuses a fraction that the merge itself lets through.
  std::int64_t count = 0;
  // The same default is given to get_or in the reader; the two should change together.
  double scale = 1.0;
  std::optional<std::string> note;

  friend bool operator==(const Gadget&, const Gadget&) = default;
};

}  // namespace

// A specialization has to stand in a namespace that encloses the primary template, so the unnamed
// namespace is closed before it and reopened after. It must also come before the first use of
// JsonCodec<Gadget>.
template <>
struct JsonCodec<Gadget> {
  // Asks only for the four names it knows, so an extra member such as "other" is ignored. Fields
  // are read in this order, and the first one that fails decides the error.
  static Result<Gadget, DecodeError> read(const Json& j) {
    Obj o = TRY(Obj::of(j));
    Gadget g;
    g.id = TRY(o.req<std::string>("id"));
    g.count = TRY(o.req<std::int64_t>("count"));
    g.scale = TRY(o.get_or<double>("scale", 1.0));
    g.note = TRY(o.opt<std::string>("note"));
    return g;
  }
  static Json write(const Gadget& g) {
    return Json::from(ObjOut().put("id", g.id).put("count", g.count).put("scale", g.scale).put_opt("note", g.note));
  }
};

namespace {

TEST(ApplyMergePatch, PatchesThroughTheRecordsOwnReader) {
  const Gadget g{"gx_1", 7, 0.5, "hello"};
  struct Case {
    const char* patch;
    std::optional<Gadget> result;  // none: the reader fails
    const char* error;
  };
  // A null in the patch removes the member before the reader runs. So "count":null is reported as
  // a missing value rather than a null one, "scale":null falls back to 1.0, and "note":null
  // becomes empty. A patch that is not an object replaces the whole record, and the reader's error
  // then has no path.
  const Case cases[] = {
      {"{}", g, ""},
      {R"({"count":2.0})", Gadget{"gx_1", 2, 0.5, "hello"}, ""},
      {R"({"count":3})", Gadget{"gx_1", 3, 0.5, "hello"}, ""},
      {R"({"count":2.5})", std::nullopt, "count: number does not fit in an integer"},
      {R"({"count":"3"})", std::nullopt, "count: expected an integer"},
      {R"({"count":null})", std::nullopt, "count: no value for key \"count\""},
      {R"({"scale":null,"note":null})", Gadget{"gx_1", 7, 1.0, std::nullopt}, ""},
      {R"({"id":"gx_2","other":{"a":1}})", Gadget{"gx_2", 7, 0.5, "hello"}, ""},
      {R"({"note":"bye","scale":0.1})", Gadget{"gx_1", 7, 0.1, "bye"}, ""},
      {R"([1])", std::nullopt, "expected an object"},
      {R"(null)", std::nullopt, "expected an object"},
  };
  for (const Case& c : cases) {
    auto r = apply_merge_patch(patch_value_of(c.patch), g);
    if (c.result) {
      ASSERT_TRUE(r) << c.patch << ": " << r.error().to_string();
      EXPECT_EQ(*r, *c.result) << c.patch;
    } else {
      ASSERT_FALSE(r) << c.patch;
      EXPECT_EQ(r.error().to_string(), c.error) << c.patch;
    }
  }
  // The record is taken by const reference and encoded into a fresh value, so patching leaves it
  // as it was.
  EXPECT_EQ(g, (Gadget{"gx_1", 7, 0.5, "hello"}));
}

TEST(ApplyMergePatch, EveryNumberPassesThroughADouble) {
  // Even members the patch leaves alone: 2^53 + 1 comes back as 2^53.
  const Gadget g{"gx_1", (std::int64_t{1} << 53) + 1, 0.5, std::nullopt};
  auto r = apply_merge_patch(patch_value_of(R"({"note":"n"})"), g);
  ASSERT_TRUE(r);
  // The rounding happens while the record is encoded, before the merge: 9007199254740993 lies
  // midway between two doubles and goes to the even one, 9007199254740992.
  EXPECT_EQ(r->count, std::int64_t{1} << 53);
  EXPECT_EQ(r->note, "n");
}

}  // namespace
}  // namespace corvelin
