#pragma once
// Test support: a receipt printer on 127.0.0.1 that records what it is sent,
// and addresses that refuse or never answer a connection. Used by the tests
// and the benchmark; not part of the program.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "printer/spooler.h"
#include "host/app.h"

namespace printer::test_support {

using namespace std::chrono_literals;

namespace detail {

inline int loopback_socket(std::uint16_t* port, int receive_buffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  if (receive_buffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error("bind");
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return fd;
}

inline bool wait_readable(int fd, std::chrono::milliseconds limit) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(limit.count())) > 0;
}

}  // namespace detail

class FakePrinter {
 public:
  struct Options {
    std::string greeting{};                   // status bytes sent as soon as a connection is accepted
    std::chrono::milliseconds read_delay{0};  // pause before reading the job
    bool reads{true};                         // false: accept, then never read
    bool closes_after_job{true};              // false: keep the connection open after the job's end
    // Drops the connection with a reset, as a printer that restarts or turns
    // the job away does, once it has read this many bytes of the job (0:
    // once the job begins to arrive, before reading any of it); `kWholeJob`:
    // once it has read and acknowledged it all.
    std::optional<std::size_t> resets_after{};
    // Stops reading once it has read this many bytes of the job, as a printer
    // whose paper ran out or whose cover was opened does, until `resume()`.
    std::optional<std::size_t> pauses_after{};
  };
  static constexpr std::size_t kWholeJob = std::numeric_limits<std::size_t>::max();

  FakePrinter() : FakePrinter(Options{}) {}
  explicit FakePrinter(Options options) : options_(std::move(options)) {
    // A small receive buffer makes a printer that stops reading stall the
    // sender soon, and lets one that resets part-way hold (and acknowledge)
    // little more of the job than it read.
    const bool reads_all = options_.reads && !options_.resets_after && !options_.pauses_after;
    listener_ = detail::loopback_socket(&port_, reads_all ? 0 : 4096);
    ::listen(listener_, 16);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~FakePrinter() {
    stop_ = true;
    acceptor_.join();
    for (auto& t : connections_) t.join();
    ::close(listener_);
  }
  FakePrinter(const FakePrinter&) = delete;
  FakePrinter& operator=(const FakePrinter&) = delete;

  std::uint16_t port() const { return port_; }

  // The bytes of each connection whose job has ended (the sender closed or
  // half-closed), in the order they ended; waits up to `limit` for `count`.
  std::vector<std::string> jobs(std::size_t count, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return jobs_.size() >= count; });
    return jobs_;
  }
  std::size_t accepted() const { return accepted_; }

  // Lets a printer paused by `pauses_after` read again, once it has paused;
  // answers how much of the job its system had taken by then: what it read,
  // and what waits unread. Nothing the sender still held is in it.
  std::size_t resume(std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [&] { return paused_fd_ >= 0; })) throw std::runtime_error("never paused");
    int waiting = 0;
    if (::ioctl(paused_fd_, FIONREAD, &waiting) != 0) throw std::runtime_error("FIONREAD");
    resumed_ = true;
    changed_.notify_all();
    return read_before_pause_ + static_cast<std::size_t>(waiting);
  }

 private:
  void accept_loop() {
    while (!stop_) {
      if (!detail::wait_readable(listener_, 20ms)) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++accepted_;
      connections_.emplace_back([this, fd] { serve(fd); });
    }
  }

  void serve(int fd) {
    if (!options_.greeting.empty()) ::send(fd, options_.greeting.data(), options_.greeting.size(), MSG_NOSIGNAL);
    std::this_thread::sleep_for(options_.read_delay);
    if (options_.reads) {
      std::string bytes;
      char buffer[65536];
      const std::size_t limit = options_.resets_after.value_or(kWholeJob);
      std::size_t pause_at = options_.pauses_after.value_or(kWholeJob);
      // A reset before reading any of the job comes once it begins to arrive.
      if (limit == 0) detail::wait_readable(fd, 1s);
      while (!stop_ && bytes.size() < limit) {
        if (bytes.size() == pause_at) {
          pause(fd, bytes.size());
          pause_at = kWholeJob;
        }
        if (!detail::wait_readable(fd, 20ms)) continue;
        const std::size_t most = std::min({sizeof buffer, limit - bytes.size(), pause_at - bytes.size()});
        const ssize_t got = ::recv(fd, buffer, most, 0);
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
      }
      {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(bytes));
      }
      changed_.notify_all();
      if (options_.resets_after) {
        if (limit == kWholeJob) {
          // The system holds back its acknowledgement of a job that ends with
          // the sender's half-close, to send it with its own close; a printer
          // that acknowledges as it reads has sent it by now.
          const int now = 1;
          ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &now, sizeof now);
        }
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(fd);
        return;
      }
      if (options_.closes_after_job) {
        ::close(fd);
        return;
      }
    }
    while (!stop_) std::this_thread::sleep_for(20ms);
    ::close(fd);
  }

  // Waits, not reading, for `resume()`.
  void pause(int fd, std::size_t read) {
    std::unique_lock lock(mutex_);
    paused_fd_ = fd;
    read_before_pause_ = read;
    changed_.notify_all();
    while (!resumed_ && !stop_) changed_.wait_for(lock, 20ms);
    paused_fd_ = -1;
  }

  Options options_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> accepted_{0};
  std::thread acceptor_;
  std::vector<std::thread> connections_;  // touched by the acceptor thread only, until it is joined
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> jobs_;
  int paused_fd_ = -1;  // the connection paused by `pauses_after`, until `resume()`
  std::size_t read_before_pause_ = 0;
  bool resumed_ = false;
};

// A port on 127.0.0.1 that refuses connections: bound, never listening.
class RefusingPort {
 public:
  RefusingPort() { fd_ = detail::loopback_socket(&port_); }
  ~RefusingPort() { ::close(fd_); }
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// A port on 127.0.0.1 where a connection attempt gets no answer, like a
// switched-off printer: its accept queue is full, so new attempts are dropped.
class SilentPort {
 public:
  SilentPort() {
    listener_ = detail::loopback_socket(&port_);
    ::listen(listener_, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    for (int i = 0; i < 8; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 100) <= 0) {
        ::close(fd);  // this one was not answered: the queue is full
        return;
      }
      fillers_.push_back(fd);
    }
    throw std::runtime_error("the accept queue never filled");
  }
  ~SilentPort() {
    for (int fd : fillers_) ::close(fd);
    ::close(listener_);
  }
  std::uint16_t port() const { return port_; }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::vector<int> fillers_;
};

// A spooler that remembers what it was asked, and on which thread.
struct FakeSpooler final : PrinterBackend {
  std::vector<std::string> printers;
  std::optional<std::string> list_fault;  // set: listing throws with this text
  base::Result<PrinterStatus> status = PrinterStatus{};
  std::expected<void, SpoolError> submit_result;

  struct Job {
    std::string printer, name;
    std::vector<std::uint8_t> data;
  };
  int status_queries = 0;
  std::vector<Job> jobs;
  std::vector<std::string> threads;  // thread name of every call

  std::vector<std::string> list_printers() override {
    threads.emplace_back(host::thread_name());
    if (list_fault) throw std::runtime_error(*list_fault);
    return printers;
  }
  base::Result<PrinterStatus> printer_status(const std::string&) override {
    threads.emplace_back(host::thread_name());
    ++status_queries;
    return status;
  }
  std::expected<void, SpoolError> submit_raw(const std::string& printer, const std::string& job_name,
                                             std::span<const std::uint8_t> data) override {
    threads.emplace_back(host::thread_name());
    jobs.push_back({printer, job_name, {data.begin(), data.end()}});
    return submit_result;
  }
};

}  // namespace printer::test_support
