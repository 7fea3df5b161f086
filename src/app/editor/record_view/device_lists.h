#pragma once
// The Recording room's device lists: the rows of its source menus with their fixed element ids, built off the
// main thread from what the capture layer lists, and the room's permission and notice lines for the dump.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/editor/record_view/access.h"
#include "app/record/permissions.h"
#include "app/record/room_choice.h"
#include "record/session/devices.h"

namespace corvelin::app::editor {

class Editor;

// The editor's access object: the one it was handed, else the process's.
std::shared_ptr<record::Access> room_access_of(const Editor& e);

// What a listing gives back to the main thread.
struct Listed {
  record::Lists lists;
  record::MenuRows rows;
  record::Permission screen = record::Permission::notAsked;
  record::Permission camera = record::Permission::notAsked;
  record::Permission mic = record::Permission::notAsked;
};

// The "none" and "default" rows, then one per device: ids "rec-{kind}-none", "rec-{kind}-default",
// "rec-{kind}-{position}"; the default row's detail is the first flagged default's name. Names are shown as
// controls_escaped writes them, so nothing a device calls itself breaks a row, the dump or the log.
std::vector<std::pair<record::DeviceChoice, record::Row>> list_devices(
    const std::vector<::corvelin::record::session::DeviceEntry>& entries, std::string_view kind);

// "No screen", the displays (the main one as "rec-display-main"), then the windows ("rec-window-own-{n}" among
// own windows, "rec-window-{position}" for the others), their names shown as above.
std::vector<std::pair<record::ScreenSetting, record::Row>> screen_rows(
    const ::corvelin::record::session::Devices& devices);

// The lists and rows of one listing; the permission states are left to the caller.
Listed listed_of(const ::corvelin::record::session::Devices& devices);

// The sentences of the permissions the picks need and lack, a question out now replaced by its own sentence;
// and the running take's notices as one line each.
std::vector<std::string> permission_lines(const Editor& e);
// The sentence shown while the system asks on the room's behalf for the device.
std::string asking_sentence(record::Device device);
std::vector<std::string> notice_lines(const Editor& e);

// "Window(WindowRef { id: 7, bundle: \"…\", app: \"…\", title: \"…\" })" and the like, for the log.
std::string debug_text(const record::ScreenSetting& setting);

}  // namespace corvelin::app::editor
