// The commands that show the windows in a browser page: serve and snapshot.
#pragma once

#include <string>
#include <vector>

#include "commands.h"

namespace wb {

struct ServeOptions {
  int port = 0;                      // 0: any free port
  std::string listen = "127.0.0.1";  // the address to listen on
  int seconds = 0;                   // stop after this long; 0: until SIGINT or SIGTERM
};
int runServe(Host& host, const ServeOptions& options, Streams io);

}  // namespace wb
