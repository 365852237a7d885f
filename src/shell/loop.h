#pragma once
// What the two shells share around their transports. Each shell runs one
// event loop on the program's main thread and is a `Loop`: it can queue a
// task on that loop, hand an event to the page and end the run. Everything
// else they have in common lives here: the gate that lets other threads reach
// the loop only while it runs, the wiring of the application core to it, the
// page's files, a command request turned into an invocation and its reply, the
// run events with the exit sequence, and the set-up failure message.

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "host/app.h"
#include "shell/command_protocol.h"

namespace shell {

enum class RunEvent { Ready, ExitRequested, Exit };

using SetupHook = std::function<base::Status(const host::AppHandle&)>;
using RunEventHandler = std::function<void(const host::AppHandle&, RunEvent)>;

// One page file served as it is.
struct StaticFile {
  std::string content_type;
  std::string body;
  host::Headers extra_headers;
};

// Page files by URL path ("/", "/assets/x.js"); nullopt = 404.
using PageFiles = std::function<std::optional<StaticFile>(std::string_view path)>;

// A shell's event loop as the rest of the program reaches it.
class Loop {
 public:
  virtual ~Loop() = default;
  // Queues `task` to run later on the loop; called from any thread, but only
  // through a LoopGate, which stops calls once the loop has ended.
  virtual void post(std::function<void()> task) = 0;
  // Hands one event (its payload as JSON text) to the page; on the loop.
  virtual void deliver_event(std::string_view event, const std::string& json) = 0;
  // Ends the loop with `code` through the exit events; on the loop.
  virtual void exit(int code) = 0;
  // True on the loop's own thread when the shell may run work there at once
  // instead of queuing it.
  virtual bool runs_here() const { return false; }
};

// Hands work to a loop from any thread. Once the loop has ended the work is
// dropped, both when it is handed over and when it would run: nothing would
// ever run it, and the loop's objects are going away.
class LoopGate : public std::enable_shared_from_this<LoopGate> {
 public:
  explicit LoopGate(Loop& loop) : loop_(&loop) {}
  // Runs `task` later on the loop.
  void post(std::function<void()> task);
  // Runs `task` on the loop: at once when the loop runs work here, else queued.
  void run_or_post(std::function<void()> task);
  void close();
  bool is_open() const;
  // The loop while the gate is open, else null. Work the loop runs may use
  // it: the gate closes on the loop's thread once the loop has ended.
  Loop* loop() const;

 private:
  mutable std::mutex mutex_;
  Loop* loop_;
};

// Closes the gate however the shell's run ends (an exception from a command
// included), before the loop it leads to goes away.
class GateCloser {
 public:
  explicit GateCloser(std::shared_ptr<LoopGate> gate) : gate_(std::move(gate)) {}
  ~GateCloser() { gate_->close(); }
  GateCloser(const GateCloser&) = delete;
  GateCloser& operator=(const GateCloser&) = delete;

 private:
  std::shared_ptr<LoopGate> gate_;
};

// Lets the application core reach the loop behind `gate`: tasks for the main
// thread, events for the page and the request to exit all travel through it.
void connect_core(host::AppCore& core, const std::shared_ptr<LoopGate>& gate);

// A page file read with `method` at a percent-encoded path, or its refusal.
std::expected<StaticFile, Refusal> find_page_file(const PageFiles& files, std::string_view method,
                                                  std::string_view encoded_path);

// The invocation of a command request whose body has been read in full, or
// the refusal of a body that cannot be read. The answer goes to `reply`.
std::expected<host::Invocation, Refusal> make_invocation(CommandHead head, host::Bytes body, host::Headers headers,
                                                         host::Reply reply);

// A reply whose answer is handed to `on_loop` on the loop: the answer may come
// from any thread, while the request it answers is touched only there.
host::Reply reply_on_loop(const std::shared_ptr<LoopGate>& gate, std::function<void(host::Answer)> on_loop);

// The run events of one run: Ready once the loop is ready, and the exit
// sequence (ExitRequested, then Exit) at most once.
class RunEvents {
 public:
  RunEvents(host::AppHandle app, RunEventHandler on_event) : app_(std::move(app)), on_event_(std::move(on_event)) {}
  void ready() const;
  // Runs the exit sequence and keeps `code`; false when the run had already
  // ended, and then nothing runs.
  bool end(int code);
  // Ends the run with `code` without any run event.
  void end_quietly(int code);
  bool ended() const { return ended_; }
  int exit_code() const { return exit_code_; }

 private:
  host::AppHandle app_;
  RunEventHandler on_event_;
  bool ended_ = false;
  int exit_code_ = 0;
};

// Runs the set-up hook. A failure is told on standard error, its sentence
// alone on a line (the hook's words for the owner), and returned.
base::Status run_setup(const SetupHook& setup, const host::AppHandle& app);

}  // namespace shell
