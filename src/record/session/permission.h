#pragma once
// Capture permissions as the recording room shows them, and the warning sentence for each.

#include <optional>
#include <string>

namespace corvelin::record::session {

// The capture kind a permission is about; three permissions travel as a triple in this order.
enum class Device { screen, camera, microphone };

// `unavailable`: nothing of the kind can be reached on this machine (no camera, or no microphone as no sound
// server answers), so there is nothing to allow.
enum class Permission { allowed, notAsked, denied, restricted, unavailable };

struct Permissions {
  Permission screen = Permission::notAsked;
  Permission camera = Permission::notAsked;
  Permission microphone = Permission::notAsked;
  friend bool operator==(const Permissions&, const Permissions&) = default;
};

// None when allowed. `still_off` only changes the sentence of a denied screen.
std::optional<std::string> permission_sentence(Device device, Permission permission, bool still_off);

}  // namespace corvelin::record::session
