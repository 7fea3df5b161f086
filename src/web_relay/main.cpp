// corvelin-web-relay: the page view sandbox's one way out (see media/web/web_relay.h). Started by bubblewrap,
// never by hand.

#include <cstdio>
#include <string>
#include <vector>

#include "media/web/web_relay.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto command = corvelin::web::read_relay_command(arguments);
  if (!command) {
    std::fprintf(stderr, "usage: corvelin-web-relay <port> <socket> -- <program> <arguments...>\n");
    return 64;
  }
  return corvelin::web::run_relay(*command);
}
