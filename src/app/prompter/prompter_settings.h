#pragma once
// The editor's working copy of the teleprompter's settings. Until they are part of the application they
// hold only the floating window's frame, and writing them into the application settings writes nothing.

#include <optional>

#include "core/prompter/prompter_look.h"

namespace corvelin::app {
struct Settings;
}

namespace corvelin::app::prompter {

struct PrompterSettings {
  std::optional<corvelin::prompter::Frame> floating_frame;  // where the person left the floating prompter

  // Writes these settings into the application settings' prompter keys.
  void save_into(Settings& settings) const;
};

}  // namespace corvelin::app::prompter
