#pragma once
// The helper with its window: the teleprompter the reader sees, driven by the application's messages.

#include "prompter/run/app_io.h"
#include "prompter/run/command_line.h"

namespace corvelin::prompter {

// Runs the window until the application quits it or goes; the process's exit status.
int run_window_mode(Options options, InboundReceiver inbound);

}  // namespace corvelin::prompter
