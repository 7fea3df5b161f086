/*
 * Appends a Json tree to one growing string. write_value recurses through arrays and objects and
 * hands numbers to write_num and text to write_string; to_compact and to_pretty start it at depth
 * 0 on an empty string. Slash escaping is a second pass over the finished text, so the recursion
 * needs no flag for it.
 */
#include "core/json/writer.h"

#include <charconv>
#include <cmath>

#include "core/json/number_text.h"
#include "core/json/plain_run.h"

namespace corvelin {

namespace {

void indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

void write_num(std::string& out, const Num& n) {
  if (auto i = n.as_int_form()) {
    // The longest 64-bit integer, -9223372036854775808, takes 20 characters, so to_chars always
    // has room and its error code goes unread.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, *i);
    out.append(buf, r.ptr);
  } else if (auto d = n.as_double_form()) {
    // NaN and the infinities have no JSON text; null keeps the document readable.
    if (std::isfinite(*d))
      append_shortest_double(out, *d);
    else
      out += "null";
  } else {
    // Reached only when the integer and double forms are both empty; the dereference relies on the
    // text form being there.
    append_canonical_number_text(out, *n.as_text_form());
  }
}

}  // namespace

void write_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t run = 0;;) {
    // The run is empty when two escaped bytes are adjacent, and then the append adds nothing.
    const std::size_t end = json_text::plain_run_end(s, run);
    out.append(s.data() + run, end - run);
    // Must come before s[end] is read: at the end of the text there is no byte to escape. An empty
    // string leaves here at once, as "".
    if (end == s.size()) break;
    const auto c = static_cast<unsigned char>(s[end]);
    run = end + 1;
    switch (c) {
      case '"': out.append("\\\"", 2); break;
      case '\\': out.append("\\\\", 2); break;
      case '\b': out.append("\\b", 2); break;
      case '\t': out.append("\\t", 2); break;
      case '\n': out.append("\\n", 2); break;
      case '\f': out.append("\\f", 2); break;
      case '\r': out.append("\\r", 2); break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escape, sizeof escape);
      }
    }
  }
  out += '"';
}

// The caller has already indented the line v starts on. `depth` is v's own level: its children go
// one level deeper and its closing bracket comes back to it.
void write_value(std::string& out, const Json& v, int depth, bool pretty) {
  switch (v.kind()) {
    case Json::Kind::Null: out.append("null", 4); return;
    case Json::Kind::Bool: out += *v.as_bool() ? std::string_view("true") : std::string_view("false"); return;
    case Json::Kind::Num: write_num(out, *v.as_num()); return;
    case Json::Kind::String: write_string(out, *v.as_string()); return;
    case Json::Kind::Array: {
      const Array& a = *v.as_array();
      out += '[';
      if (pretty) out += '\n';
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (i) out += pretty ? std::string_view(",\n") : std::string_view(",");
        if (pretty) indent(out, depth + 1);
        write_value(out, a[i], depth + 1, pretty);
      }
      // Runs for an empty array too, which therefore spans three lines with a blank one in the
      // middle.
      if (pretty) {
        out += '\n';
        indent(out, depth);
      }
      out += ']';
      return;
    }
    case Json::Kind::Object: {
      const Object& o = *v.as_object();
      out += '{';
      if (pretty) out += '\n';
      bool first = true;
      for (const Member& m : o) {
        if (!first) out += pretty ? std::string_view(",\n") : std::string_view(",");
        first = false;
        if (pretty) indent(out, depth + 1);
        write_string(out, m.key);
        out += pretty ? std::string_view(" : ") : std::string_view(":");
        write_value(out, m.value, depth + 1, pretty);
      }
      if (pretty) {
        out += '\n';
        indent(out, depth);
      }
      out += '}';
      return;
    }
  }
}

std::string to_compact(const Json& v) {
  std::string out;
  write_value(out, v, 0, false);
  return out;
}

std::string to_pretty(const Json& v) {
  std::string out;
  write_value(out, v, 0, true);
  return out;
}

std::string to_string_escaping_slashes(const Json& v, bool pretty) {
  const std::string text = pretty ? to_pretty(v) : to_compact(v);
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (!in_string) {
      if (c == '"') in_string = true;
      out += c;
    } else if (escaped) {
      // Whatever follows a backslash is copied untouched, so \" does not end the string. In "\\/"
      // the second backslash is used up here, and the slash after it is still escaped.
      escaped = false;
      out += c;
    } else if (c == '\\') {
      escaped = true;
      out += c;
    } else if (c == '"') {
      in_string = false;
      out += c;
    } else if (c == '/') {
      out += "\\/";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace corvelin
