#include "core/json/json_value.h"

#include <limits>
#include <utility>

#include "core/json/number_text.h"
#include "core/json/sorted_members.h"

namespace corvelin {

namespace {

Result<double, DecodeError> number_from(const Num& n) {
  if (auto i = n.as_int_form()) return static_cast<double>(*i);
  if (auto d = n.as_double_form()) return *d;
  // Number text: only a finite value is a JSON number; 1e400 would read as an infinity.
  if (auto d = n.as_f64()) return *d;
  return unexpected(DecodeError::create("Unsupported JSON value"));
}

}  // namespace

JSONObject JSONObject::from_members(std::vector<JSONMember> members) {
  sorted_members::normalise(members);
  JSONObject o;
  o.members_ = std::move(members);
  return o;
}

const JSONValue* JSONObject::find(std::string_view key) const {
  auto it = sorted_members::lower_bound(members_, key);
  return it != members_.end() && it->key == key ? &it->value : nullptr;
}

JSONValue* JSONObject::find(std::string_view key) {
  auto it = sorted_members::lower_bound(members_, key);
  return it != members_.end() && it->key == key ? &it->value : nullptr;
}

void JSONObject::set(std::string key, JSONValue value) {
  auto it = sorted_members::lower_bound(members_, key);
  if (it != members_.end() && it->key == key)
    it->value = std::move(value);
  else
    members_.insert(it, JSONMember{std::move(key), std::move(value)});
}

bool JSONObject::erase(std::string_view key) {
  auto it = sorted_members::lower_bound(members_, key);
  if (it == members_.end() || it->key != key) return false;
  members_.erase(it);
  return true;
}

bool operator==(const JSONObject& a, const JSONObject& b) { return a.members_ == b.members_; }

bool operator==(const JSONValue& a, const JSONValue& b) {
  // Alternative by alternative: doubles by IEEE equality, texts by bytes, arrays and objects element
  // by element. There is no shortcut for a value compared with itself, so a NaN inside stays unequal.
  return a.v_ == b.v_;
}

Result<JSONValue, DecodeError> JSONValue::from_json(const Json& j) {
  switch (j.kind()) {
    case Json::Kind::Null: return JSONValue();
    case Json::Kind::Bool: return JSONValue(*j.as_bool());
    case Json::Kind::Num: return JSONValue(TRY(number_from(*j.as_num())));
    case Json::Kind::String: return JSONValue(std::string_view(*j.as_string()));
    case Json::Kind::Array: {
      const Array& source = *j.as_array();
      JSONArray out;
      out.reserve(source.size());
      // An element's error goes out as it is: no index is put in front of its path.
      for (const Json& element : source) out.push_back(TRY(from_json(element)));
      return JSONValue(std::move(out));
    }
    case Json::Kind::Object: {
      const Object& source = *j.as_object();
      std::vector<JSONMember> members;
      members.reserve(source.size());
      // Likewise no key is put in front of a member's error.
      for (const Member& m : source) {
        // The value is read before the member is built: leaving from inside a half-built member would
        // skip the destruction of its key.
        JSONValue value = TRY(from_json(m.value));
        members.push_back(JSONMember{m.key, std::move(value)});
      }
      return JSONValue(JSONObject::from_members(std::move(members)));
    }
  }
  return JSONValue();
}

Json JSONValue::to_json() const {
  switch (kind()) {
    case Kind::Null: return Json();
    case Kind::Bool: return Json(*as_bool());
    case Kind::Number: return Json(Num::floating(*as_number()));
    case Kind::String: return Json(*as_string());
    case Kind::Array: {
      Array out;
      out.reserve(as_array()->size());
      for (const JSONValue& element : *as_array()) out.push_back(element.to_json());
      return Json(std::move(out));
    }
    case Kind::Object: {
      std::vector<Member> members;
      members.reserve(as_object()->size());
      for (const JSONMember& m : *as_object()) members.push_back(Member{m.key, m.value.to_json()});
      return Json(Object::from_members(std::move(members)));
    }
  }
  return Json();
}

JSONValue JSONValue::from_encoding(const Json& encoded) {
  // Our own writers only make numbers that read as finite doubles. A stored Json can still hold number
  // text that overflows; rather than stop the process over it, such a number keeps the double it reads
  // as (an infinity), which the dynamic value can hold.
  switch (encoded.kind()) {
    case Json::Kind::Num: {
      const Num& n = *encoded.as_num();
      if (auto d = n.as_f64()) return JSONValue(*d);
      const auto text = n.as_text_form();
      auto d = text ? decimal_to_double(*text) : std::nullopt;
      return JSONValue(d ? *d : std::numeric_limits<double>::quiet_NaN());
    }
    case Json::Kind::Array: {
      JSONArray out;
      out.reserve(encoded.as_array()->size());
      for (const Json& element : *encoded.as_array()) out.push_back(from_encoding(element));
      return JSONValue(std::move(out));
    }
    case Json::Kind::Object: {
      std::vector<JSONMember> members;
      members.reserve(encoded.as_object()->size());
      for (const Member& m : *encoded.as_object()) members.push_back(JSONMember{m.key, from_encoding(m.value)});
      return JSONValue(JSONObject::from_members(std::move(members)));
    }
    default: return *from_json(encoded);
  }
}

}  // namespace corvelin
