// The web server of `workbench serve`: the page, the scene, the status and
// the input endpoints, for the token given at start, to pages of its own
// origin only. Its threads only read what the Desktop holds and hand input
// and commands on; they never call the window system.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "serve/desktop.h"

namespace httplib {
class Server;
}

namespace wb::serve {

struct ServerOptions {
  std::string listen = "127.0.0.1";
  int port = 0;  // 0: any free port
  std::string token;
};

// Hands a checked input event or command on; an error text refuses it.
using InputHandler = std::function<void(const InputEvent& event)>;
using CommandHandler = std::function<std::optional<std::string>(const Json& request)>;

class PageServer {
 public:
  PageServer(Desktop& desktop, ServerOptions options, InputHandler onInput, CommandHandler onCommand);
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  // Binds and starts serving on a thread of its own; false and a reason when it cannot bind.
  bool start(std::string* reason);
  void stop();
  int port() const { return port_; }
  std::string startUrl() const;

 private:
  void routes();
  bool allowed(const std::string& host, const std::string& origin) const;

  Desktop& desktop_;
  ServerOptions options_;
  InputHandler onInput_;
  CommandHandler onCommand_;
  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
  int port_ = 0;
};

// A random token of 32 hexadecimal digits.
std::string randomToken();

// The page: plain HTML, CSS and JavaScript.
const std::string& pageHtml();

}  // namespace wb::serve
