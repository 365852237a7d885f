#pragma once
// The restaurant-network HTTP server: plain HTTP/1.1 on every IPv4 interface,
// beside the desktop window, on the application's run time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "base/result.h"
#include "lan/connection_table.h"
#include "lan/known_devices.h"
#include "lan/pin_auth.h"
#include "lan/pin_counts.h"
#include "lan/status.h"
#include "host/app.h"

namespace lan {

// A request whose header or body has not arrived in this time is dropped, so a
// stalled phone cannot hold a connection. A stranger's connection waits no
// longer than this for its next request either.
inline constexpr std::chrono::seconds kRequestTimeout{30};

// How long a connection that signed in (a phone's, the kitchen display's)
// waits for its next request: a waiter pauses for minutes between orders,
// and a phone that finds its connection still open is answered without
// opening another, however many others are being opened. A browser keeps an
// idle connection about as long. Once the request's first bytes come, the
// rest of its header comes within kRequestTimeout.
inline constexpr std::chrono::minutes kSignedInIdleTimeout{5};

// A body or an answer moves at least this fast once a few seconds have
// passed, or its connection ends: a phone on the restaurant's Wi-Fi sends
// and reads far faster, and a client slower than this holds its connection
// and its body's room without using them.
inline constexpr std::chrono::seconds kSlowTransferGrace{5};
inline constexpr std::size_t kSlowestTransferRate = 16 * 1024;  // bytes a second

struct ServerOptions {
  std::chrono::steady_clock::duration request_timeout = kRequestTimeout;
  std::chrono::steady_clock::duration signed_in_idle_timeout = kSignedInIdleTimeout;
  std::chrono::steady_clock::duration slow_transfer_grace = kSlowTransferGrace;
  std::size_t slowest_transfer_rate = kSlowestTransferRate;
  // Nothing: sized from the files the process may hold open.
  std::optional<ConnectionLimits> connections;
};

class Network;

// Binds 0.0.0.0:`port` (0 picks a free port) and serves until the run time stops;
// connections run on the run time's workers and route work on its request
// pool, which no printer job shares. The devices `network` knows are loaded
// from the database first. Answers the port actually bound, or the system's
// text of the failure.
base::Result<std::uint16_t> start_lan_server(const host::AppHandle& app, std::uint16_t port, Network& network,
                                             ServerOptions options = {});

// The service as the program runs it: the listener it serves on, the PIN
// lock-out its phones share, the devices it knows, the admission code of
// the moment, and its status. The program's entry owns one for the whole
// run and hands it to start-up and to the commands that read it; a test
// makes a fresh one of its own.
class Network {
 public:
  Network();
  ~Network();
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;

  PinLockout& lockout() { return *lockout_; }
  KnownDevices& devices() { return *devices_; }
  Admission& admission() { return *admission_; }
  // The admission code the counter shows while a new device joins, renewed
  // for kAdmissionLife; a new one once the codes' wrong PINs, the latest of
  // them sent with it, have locked them out. The new one lets nobody in
  // either until that lock-out is over.
  base::Result<Admission::Code> admit_devices();
  // The counter lets the holder `whom` names in (let_in_and_keep): its wait
  // ends, never its count. Letting the codes in also ends the code of the
  // moment, so that no code shown before lets anyone in after it. The
  // caller holds the database's lock.
  base::Status let_in(db::Connection& conn, const LetIn& whom);
  // A staff member's PIN changed, by the word of `by`: their devices keep
  // their keys, so that each is judged at once with the new PIN whatever
  // else waits, but none is judged while the member waits until the new
  // PIN has been right on it, since the old one no longer is; and the
  // member is let in, their count kept. The caller holds the database's
  // lock.
  void pin_changed(db::Connection& conn, std::int64_t staff, std::optional<std::int64_t> by);
  // The counter changed what device keys and sign-ins stand on (a member
  // saved, a restore): memory follows the database, and the connections
  // signed in as a staff member whose key was given up are closed at once,
  // or once their answer is written. The caller holds the database's lock.
  void keys_changed(db::Connection& conn);
  // The connections of the listener serving now, for keys_changed.
  void serving_connections(std::weak_ptr<ConnectionTable> connections);
  // The lock-out's counts are taken up from the database of `state` when
  // the service first serves, and kept there from then on (pin_counts.h).
  void keep_counts(const std::shared_ptr<core::AppState>& state) { counts_->keep_in(state); }
  // Writes the counts one last time; the program closes its database after.
  void stop_keeping_counts() { counts_->stop(); }
  // Off until the service writes it, and again once it stops.
  LanStatus status() const { return status_.get(); }
  // Replaces the whole value. Only the service itself writes it (and a test
  // of its readers).
  void set_status(LanStatus status) { status_.set(std::move(status)); }

  // The listener it serves on (defined beside the server).
  struct Served;
  Served& served() { return *served_; }

 private:
  std::unique_ptr<PinLockout> lockout_;
  // Writes the lock-out's counts: gone before the lock-out is.
  std::unique_ptr<PinCountsKeeper> counts_;
  std::unique_ptr<KnownDevices> devices_;
  std::unique_ptr<Admission> admission_;
  LanStatusCell status_;
  std::unique_ptr<Served> served_;
  // Taken alone, never around another lock: keys_changed takes it under
  // the database's.
  std::mutex connections_mutex_;
  std::weak_ptr<ConnectionTable> connections_;
};

// The service as the program runs it, at start-up and whenever its settings
// are saved: serves on `port`, or stops for nothing, in place of the listener
// it had (one already asked for that port stays). It reports only through
// the network's status: LanRunning on the bound port, LanFailed with its sentence
// (port_in_use_status when another program holds the port), LanOff once stopped. Binding and
// closing a port are quick local calls that send nothing, so the window's
// thread may make them; connections run on the run time as above.
void serve_lan(const host::AppHandle& app, Network& network, std::optional<std::uint16_t> port);

}  // namespace lan
