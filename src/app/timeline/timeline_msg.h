#pragma once
// What the timeline's gestures and commands hand the editor to carry out: a scrub of the transport, or a
// batch to commit (and then select what it created).

#include <variant>

#include "core/commands/edit_batch.h"
#include "core/time/time.h"

namespace corvelin::app::timeline {

// What a gesture or command hands to the editor.
namespace msg {
struct None {
  friend bool operator==(const None&, const None&) = default;
};
// Scrub the transport to the time.
struct Scrub {
  Time at;
  friend bool operator==(const Scrub&, const Scrub&) = default;
};
struct EndScrub {
  friend bool operator==(const EndScrub&, const EndScrub&) = default;
};
// Commit the batch.
struct Edit {
  EditBatch batch;
  friend bool operator==(const Edit&, const Edit&) = default;
};
// Commit the batch, then select what it created.
struct Create {
  EditBatch batch;
  friend bool operator==(const Create&, const Create&) = default;
};
}  // namespace msg

using TimelineMsg = std::variant<msg::None, msg::Scrub, msg::EndScrub, msg::Edit, msg::Create>;

}  // namespace corvelin::app::timeline
