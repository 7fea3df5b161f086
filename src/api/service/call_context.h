#pragma once
// Who calls an engine operation: the author of every edit or record the operation makes. "user" is the
// person in the application, "system" the system's own steps, "agent:{name}" an agent or tool.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace corvelin {

struct CallContext {
  std::string author;
  // Whether the caller has gone away (its connection closed), for operations that wait; none when the way
  // the call came cannot tell.
  std::shared_ptr<const std::function<bool()>> hung_up;

  // hung_up, or a check that never says so.
  std::function<bool()> gone() const {
    if (!hung_up) return {};
    return *hung_up;
  }

  // The author made from a caller's name: trimmed; "user", "system" and "agent:..." as they are; an empty
  // name "agent:unknown"; anything else "agent:{name}".
  static CallContext create(std::string_view name);

  // The author an operation takes from a request's own "author" field. An agent cannot speak as the
  // person or the system: for an agent caller "user" and "system" become "agent:user" and "agent:system".
  std::string author_field(std::string_view name) const;

  friend bool operator==(const CallContext&, const CallContext&) = default;
};

}  // namespace corvelin
