#pragma once
// Which of the three capture permissions the room's picks depend on, the sentences for those that are not
// allowed, and which may be asked for now. The screen is asked for only from the permissions walk.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "record/session/choice.h"
#include "record/session/permission.h"

namespace corvelin::app::record {

using ::corvelin::record::session::Device;
using ::corvelin::record::session::Permission;

struct Permissions {
  bool screen_asked = false;    // the screen-recording permission was asked for in this run
  bool checks_made_up = false;  // the made-up test devices are the ones whose permissions count
  Permission screen = Permission::notAsked;
  Permission camera = Permission::notAsked;
  Permission mic = Permission::notAsked;

  // Screen, camera and microphone, each only when the choice records it and its permission counts.
  std::vector<std::pair<Device, Permission>> needed(const ::corvelin::record::session::Choice& choice) const;
  // The needed permissions that are not allowed, each with its sentence.
  std::vector<std::pair<Device, std::string>> notices(const ::corvelin::record::session::Choice& choice) const;

  friend bool operator==(const Permissions&, const Permissions&) = default;
};

// The needed devices other than the screen that were never asked and are not among `asked` (this run's).
std::vector<Device> to_ask(const std::vector<std::pair<Device, Permission>>& needed, const std::vector<Device>& asked);

}  // namespace corvelin::app::record
