#include "prompter/view/window_mode.h"

#include <cstdio>

namespace corvelin::prompter {

int run_window_mode(Options, InboundReceiver) {
  // Until the window is built the helper only runs with --headless; saying so beats a window that never opens.
  std::fputs("corvelin-prompter: the window mode isn't built yet\n", stderr);
  return 1;
}

}  // namespace corvelin::prompter
