#pragma once
// The restaurant-network HTTP server: plain HTTP/1.1 on every IPv4 interface,
// beside the desktop window, on the application's run time.

#include <chrono>
#include <cstdint>
#include <optional>

#include "base/result.h"
#include "lan/pin_auth.h"
#include "host/app.h"

namespace lan {

// A request whose header or body has not arrived in this time is dropped, so a
// stalled phone cannot hold a connection.
inline constexpr std::chrono::seconds kRequestTimeout{30};

struct ServerOptions {
  std::chrono::steady_clock::duration request_timeout = kRequestTimeout;
};

// Binds 0.0.0.0:`port` (0 picks a free port) and serves until the run time stops;
// connections run on the run time's workers and route work on its request
// pool, which no printer job shares. Answers the port actually bound, or the
// system's text of the failure.
core::Result<std::uint16_t> start_lan_server(const host::AppHandle& app, std::uint16_t port, PinLockout& lockout,
                                             ServerOptions options = {});

// The service as the program runs it, at start-up and whenever its settings
// are saved: serves on `port`, or stops for nothing, in place of the listener
// it had (one already asked for that port stays). It reports only through
// lan_status: LanRunning on the bound port, LanFailed with its sentence
// (port_in_use_status when another program holds the port), LanOff once stopped. Binding and
// closing a port are quick local calls that send nothing, so the window's
// thread may make them; connections run on the run time as above.
void serve_lan(const host::AppHandle& app, std::optional<std::uint16_t> port);

}  // namespace lan
