/*
 * Serves one Desktop over HTTP: a check ahead of routing tests host, origin and token, then
 * handlers send scene and status text out, or pass parsed input and commands to the two callbacks.
 * start() registers the routes, binds, and only then runs the serving loop on a thread of its own;
 * stop() ends the Desktop first and joins that thread last. The port found while binding goes into
 * both the start URL and the host check, so both need a successful start(). Each event stream
 * keeps its own record of what it has sent.
 */
#include "serve/page_server.h"

#include <httplib.h>

#include <array>
#include <random>

namespace wb::serve {
namespace {

constexpr std::size_t kMaxRequestBody = 64 * 1024;
// Bounds one wait for a change, so it is also the ping interval of an idle stream and the longest
// that wait should delay a look at stopped().
constexpr auto kEventWait = std::chrono::milliseconds(1000);
constexpr auto kEventStreamLife = std::chrono::minutes(5);  // the page reconnects by itself

// Gathers the differences of all characters instead of returning at the first, so the time taken
// does not tell how many leading characters matched. Only a wrong length returns early.
bool sameToken(const std::string& given, const std::string& token) {
  if (given.size() != token.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < token.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ token[i]);
  return diff == 0;
}

void refuse(httplib::Response& res, int status, const std::string& why) {
  res.status = status;
  res.set_content(Json({{"error", why}}).dump(), "application/json");
}

void noStore(httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("X-Content-Type-Options", "nosniff");
}

}  // namespace

std::string randomToken() {
  std::random_device device;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 8; ++i) {
    // Each word yields eight digits, highest four bits first: 0x1A2B3C4D becomes "1a2b3c4d".
    const auto word = device();
    for (int shift = 28; shift >= 0; shift -= 4) token += kDigits[(word >> shift) & 0xF];
  }
  return token;
}

PageServer::PageServer(Desktop& desktop, ServerOptions options, InputHandler onInput, CommandHandler onCommand)
    : desktop_(desktop),
      options_(std::move(options)),
      onInput_(std::move(onInput)),
      onCommand_(std::move(onCommand)),
      http_(std::make_unique<httplib::Server>()) {}

// A std::thread destroyed while joinable terminates the program, so the join has to happen here.
// The Desktop is held by reference and must outlive this object.
PageServer::~PageServer() { stop(); }

std::string PageServer::startUrl() const {
  return "http://" + options_.listen + ":" + std::to_string(port_) + "/?token=" + options_.token;
}

// Compares whole strings, port included: on port 8080 "localhost:8080" passes and "localhost" does
// not. An empty origin passes because browsers leave that header out of ordinary page loads; the
// token is still checked afterwards.
bool PageServer::allowed(const std::string& host, const std::string& origin) const {
  const std::string port = ":" + std::to_string(port_);
  const std::array<std::string, 3> hosts = {options_.listen + port, "127.0.0.1" + port, "localhost" + port};
  bool hostOk = false;
  for (const auto& h : hosts) hostOk |= host == h;
  if (!hostOk) return false;
  if (origin.empty()) return true;
  for (const auto& h : hosts)
    if (origin == "http://" + h) return true;
  return false;
}

void PageServer::routes() {
  auto& http = *http_;
  http.set_payload_max_length(kMaxRequestBody);
  http.set_keep_alive_max_count(100);
  http.set_read_timeout(10, 0);
  http.set_write_timeout(10, 0);

  // Every request: the Host and Origin of this server (no other site's page,
  // no name that was made to point here), and the token.
  http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // Set before the checks so that refusals carry these headers too.
    noStore(res);
    if (!allowed(req.get_header_value("Host"), req.get_header_value("Origin"))) {
      refuse(res, 403, "this server answers its own page only");
      return httplib::Server::HandlerResponse::Handled;
    }
    std::string token = req.get_param_value("token");
    if (token.empty()) token = req.get_header_value("X-Token");
    if (!sameToken(token, options_.token)) {
      refuse(res, 403, "the request does not carry the token printed at start");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  http.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; connect-src 'self'; "
                   "img-src 'self' data:; frame-ancestors 'none'");
    res.set_content(pageHtml(), "text/html; charset=utf-8");
  });
  http.Get("/scene", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(desktop_.sceneText(), "application/json");
  });
  http.Get("/status", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(desktop_.statusText(), "application/json");
  });
  http.Get("/events", [this](const httplib::Request&, httplib::Response& res) {
    struct Stream {
      std::map<HWND, std::uint64_t> sent;
      // All ones means nothing sent yet; the first round then skips the wait and sends the full
      // pair of events at once.
      std::uint64_t seen = ~std::uint64_t{0};
      std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + kEventStreamLife;
    };
    // The provider runs after this handler has returned, so the state is shared with it rather
    // than kept on the stack.
    auto stream = std::make_shared<Stream>();
    res.set_chunked_content_provider("text/event-stream", [this, stream](std::size_t, httplib::DataSink& sink) {
      if (desktop_.stopped() || std::chrono::steady_clock::now() > stream->until) {
        sink.done();
        return false;
      }
      if (stream->seen != ~std::uint64_t{0} && !desktop_.waitForChange(stream->seen, kEventWait)) {
        if (desktop_.stopped()) {
          sink.done();
          return false;
        }
        // A line starting with a colon is a comment that the browser ignores. Writing it also
        // reveals a closed connection, since a failed write returns false and ends the stream.
        const std::string ping = ": ping\n\n";
        return sink.write(ping.data(), ping.size());
      }
      // Read before the texts are built: a change landing in between leaves this number behind, so
      // it is sent again rather than missed.
      stream->seen = desktop_.version();
      const std::string event = "event: scene\ndata: " + desktop_.sceneUpdate(stream->sent) +
                                "\n\nevent: status\ndata: " + desktop_.statusText() + "\n\n";
      return sink.write(event.data(), event.size());
    });
  });
  http.Post("/input", [this](const httplib::Request& req, httplib::Response& res) {
    Json request;
    try {
      request = Json::parse(req.body);
    } catch (const Json::parse_error&) {
      return refuse(res, 400, "the input is no JSON text");
    }
    InputEvent event;
    if (auto error = desktop_.validate(request, event)) return refuse(res, 400, *error);
    onInput_(event);
    res.set_content(R"({"queued":true})", "application/json");
  });
  http.Post("/command", [this](const httplib::Request& req, httplib::Response& res) {
    Json request;
    try {
      request = Json::parse(req.body);
    } catch (const Json::parse_error&) {
      return refuse(res, 400, "the command is no JSON text");
    }
    // The exact text "busy" is a contract with the command handler: it selects 409, any other
    // error text 400.
    if (auto error = onCommand_(request)) return refuse(res, *error == "busy" ? 409 : 400, *error);
    res.set_content(R"({"started":true})", "application/json");
  });
}

bool PageServer::start(std::string* reason) {
  routes();
  // Both ways of binding end in one value: the bound port, or -1 on failure. It is set before the
  // thread starts, because allowed() reads it there.
  port_ = options_.port == 0 ? http_->bind_to_any_port(options_.listen)
                             : (http_->bind_to_port(options_.listen, options_.port) ? options_.port : -1);
  if (port_ <= 0) {
    *reason = "cannot listen on " + options_.listen + (options_.port ? ":" + std::to_string(options_.port) : "");
    return false;
  }
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  return true;
}

void PageServer::stop() {
  // Comes first so that open event streams see stopped() and finish; the join below would
  // otherwise wait for them.
  desktop_.stop();
  if (http_) http_->stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace wb::serve
