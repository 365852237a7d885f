/*
 * Carries work from any thread onto a shell's event loop and holds the request and exit steps the
 * shells share. Core calls and command replies pass through a LoopGate, whose mutex guards the
 * loop pointer. The request helpers return a result or a Refusal for the caller to send.
 */
#include "shell/loop.h"

#include <fmt/format.h>

#include <cstdio>

#include "base/console.h"
#include "base/url_text.h"

namespace shell {

// Posting under the lock keeps `close` from finishing midway. The loop must queue the task, not
// run it inside `post`, because the task takes this mutex again. The gate must be owned by a
// shared_ptr.
void LoopGate::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (!loop_) return;
  loop_->post([gate = shared_from_this(), work = std::move(task)] {
    if (gate->is_open()) work();
  });
}

void LoopGate::run_or_post(std::function<void()> task) {
  bool here = false;
  {
    std::lock_guard lock(mutex_);
    if (!loop_) return;
    here = loop_->runs_here();
  }
  // The lock is released by now because the task may use the gate itself.
  if (here) {
    task();
    return;
  }
  post(std::move(task));
}

void LoopGate::close() {
  std::lock_guard lock(mutex_);
  loop_ = nullptr;
}

bool LoopGate::is_open() const { return loop() != nullptr; }

Loop* LoopGate::loop() const {
  std::lock_guard lock(mutex_);
  return loop_;
}

void connect_core(host::AppCore& core, const std::shared_ptr<LoopGate>& gate) {
  core.main_poster = [gate](std::function<void()> task) { gate->post(std::move(task)); };
  core.event_sink = [gate](std::string_view event, const std::string& json) {
    // The name is copied because the view may not outlive this call.
    gate->post([gate, event = std::string(event), json] {
      if (Loop* loop = gate->loop()) loop->deliver_event(event, json);
    });
  };
  core.exit_request = [gate](int code) {
    gate->post([gate, code] {
      if (Loop* loop = gate->loop()) loop->exit(code);
    });
  };
}

std::expected<StaticFile, Refusal> find_page_file(const PageFiles& files, std::string_view method,
                                                  std::string_view encoded_path) {
  // The method is checked first, so a wrong one is refused even where no file exists.
  if (auto refused = check_file_method(method)) return std::unexpected(*refused);
  const auto path = base::percent_decode(encoded_path);
  std::optional<StaticFile> file;
  if (path && files) file = files(*path);
  if (!file) return std::unexpected(not_found());
  return std::move(*file);
}

std::expected<host::Invocation, Refusal> make_invocation(CommandHead head, host::Bytes body, host::Headers headers,
                                                         host::Reply reply) {
  auto payload = read_payload(head.kind, std::move(body));
  // `reply` goes unused here, so the caller must send the refusal.
  if (!payload) return std::unexpected(bad_request(std::move(payload).error().text));
  host::Invocation invocation;
  invocation.command = std::move(head.name);
  invocation.payload = std::move(*payload);
  invocation.headers = std::move(headers);
  invocation.reply = std::move(reply);
  return invocation;
}

host::Reply reply_on_loop(const std::shared_ptr<LoopGate>& gate, std::function<void(host::Answer)> on_loop) {
  return host::Reply([gate, on_loop = std::move(on_loop)](host::Answer answer) {
    gate->run_or_post([on_loop, answer = std::move(answer)]() mutable { on_loop(std::move(answer)); });
  });
}

void RunEvents::ready() const {
  if (on_event_) on_event_(app_, RunEvent::Ready);
}

bool RunEvents::end(int code) {
  if (ended_) return false;
  // Set before the handlers run, so a nested call changes nothing: after end(7), end(0) returns
  // false and the code stays 7.
  ended_ = true;
  exit_code_ = code;
  if (on_event_) {
    on_event_(app_, RunEvent::ExitRequested);
    on_event_(app_, RunEvent::Exit);
  }
  return true;
}

void RunEvents::end_quietly(int code) {
  // A later `end` then returns false and runs no events.
  ended_ = true;
  exit_code_ = code;
}

base::Status run_setup(const SetupHook& setup, const host::AppHandle& app) {
  if (!setup) return {};
  auto status = setup(app);
  if (!status) {
    base::print_line(stderr, "{}", status.error());
  }
  return status;
}

}  // namespace shell
