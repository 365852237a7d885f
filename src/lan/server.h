#pragma once
// The restaurant-network HTTP server: plain HTTP/1.1 on every IPv4 interface,
// beside the desktop window, on the application's run time.

#include <chrono>
#include <cstdint>

#include "base/result.h"
#include "lan/pin_auth.h"
#include "shell/app.h"

namespace lan {

// A request whose header or body has not arrived in this time is dropped, so a
// stalled phone cannot hold a connection.
inline constexpr std::chrono::seconds kRequestTimeout{30};

struct ServerOptions {
  std::chrono::steady_clock::duration request_timeout = kRequestTimeout;
};

// Binds 0.0.0.0:`port` (0 picks a free port) and serves until the process ends;
// connections run on the run time's workers and route work on its request
// pool, which no printer job shares. Answers the port actually bound, or the
// system's text of the failure.
core::Result<std::uint16_t> start_lan_server(const shell::AppHandle& app, std::uint16_t port, PinLockout& lockout,
                                             ServerOptions options = {});

// The service as start-up launches it: detached on the run time, reporting
// only through lan_status ("running:{bound port}" or "error:...").
void serve_lan(shell::AppHandle app, std::uint16_t port);

}  // namespace lan
