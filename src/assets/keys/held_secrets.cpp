/*
 * Keeps one process-wide set of key values behind a mutex; hold_secret() fills it and
 * scrub_held_secrets() tries its values at each place in a text.
 */
#include "assets/keys/held_secrets.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace corvelin {

namespace {

// With abc and abcdef both held, abcdef is tried first, so def isn't left in the text. Equal
// lengths fall back to text order, or the set would take them for duplicates.
struct LongestFirst {
  bool operator()(const std::string& a, const std::string& b) const {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  }
};

struct Held {
  std::mutex mutex;
  std::set<std::string, LongestFirst> values;
};

Held& held() {
  // Never deleted, so it can still be used while other statics are destroyed at exit.
  static Held* instance = new Held;
  return *instance;
}

}  // namespace

void hold_secret(std::string_view value) {
  // An empty value would match everywhere without moving i forward, and the scrub would never end.
  if (value.empty()) return;
  Held& h = held();
  std::lock_guard lock(h.mutex);
  h.values.emplace(value);
}

std::string scrub_held_secrets(std::string_view text) {
  Held& h = held();
  std::lock_guard lock(h.mutex);
  if (h.values.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    for (const std::string& value : h.values) {
      if (text.compare(i, value.size(), value) == 0) {
        out += "[redacted]";
        i += value.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(text[i++]);
  }
  return out;
}

}  // namespace corvelin
