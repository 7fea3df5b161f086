#include "app/record/permissions.h"

#include <algorithm>

#include "app/record/room_choice.h"

namespace corvelin::app::record {
namespace {

// A device counts when its being made up matches what the permission store checks: the system's store
// checks real devices and the default one, the made-up store only made-up devices.
bool counts(const DeviceChoice& device, bool checks_made_up) {
  return ::corvelin::record::session::chosen(device) && is_made_up(device) == checks_made_up;
}

}  // namespace

std::vector<std::pair<Device, Permission>> Permissions::needed(const Choice& choice) const {
  std::vector<std::pair<Device, Permission>> out;
  if (::corvelin::record::session::chosen(choice.screen)) out.emplace_back(Device::screen, screen);
  if (counts(choice.camera, checks_made_up)) out.emplace_back(Device::camera, camera);
  if (counts(choice.mic, checks_made_up)) out.emplace_back(Device::microphone, mic);
  return out;
}

std::vector<std::pair<Device, std::string>> Permissions::notices(const Choice& choice) const {
  std::vector<std::pair<Device, std::string>> out;
  for (const auto& [device, permission] : needed(choice)) {
    if (auto said = ::corvelin::record::session::permission_sentence(device, permission, screen_asked)) {
      out.emplace_back(device, std::move(*said));
    }
  }
  return out;
}

std::vector<Device> to_ask(const std::vector<std::pair<Device, Permission>>& needed, const std::vector<Device>& asked) {
  std::vector<Device> out;
  for (const auto& [device, permission] : needed) {
    if (device == Device::screen || permission != Permission::notAsked) continue;
    if (std::find(asked.begin(), asked.end(), device) != asked.end()) continue;
    out.push_back(device);
  }
  return out;
}

}  // namespace corvelin::app::record
