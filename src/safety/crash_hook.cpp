#include "safety/crash_hook.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "base/fatal.h"
#include "base/text.h"
#include "build_config.h"
#include "safety/telemetry.h"
#include "host/app.h"

namespace safety {

namespace {

constexpr std::size_t kMaxFolder = 4096;
// "/crash-", two 20-digit numbers, "-", ".json" and the terminating zero.
constexpr std::size_t kMaxFileName = 64;
constexpr int kMaxFrames = 64;
constexpr std::size_t kAltStackSize = 64 * 1024;
constexpr const char* kTerminateLocation = "std::terminate";

struct FatalSignal {
  int number;
  const char* location;
  const char* message;
};

constexpr FatalSignal kFatalSignals[] = {
    {SIGSEGV, "signal SIGSEGV", "SIGSEGV: invalid memory access"},
    {SIGBUS, "signal SIGBUS", "SIGBUS: bus error"},
    {SIGFPE, "signal SIGFPE", "SIGFPE: arithmetic error"},
    {SIGILL, "signal SIGILL", "SIGILL: illegal instruction"},
    {SIGABRT, "signal SIGABRT", "SIGABRT: abort"},
};

// Everything a signal handler needs is prepared at install time: there it may
// not allocate, lock, or call anything that might.
char g_folder[kMaxFolder];
std::atomic<std::size_t> g_folder_size{0};  // 0: nowhere to write
struct sigaction g_previous_actions[std::size(kFatalSignals)];
std::terminate_handler g_previous_terminate = nullptr;
std::atomic<bool> g_installed{false};
alignas(16) char g_alt_stack[kAltStackSize];
// The loaded modules, noted at install time, so a signal report can give
// addresses as module offsets that survive address-space randomisation.
struct Module {
  std::uintptr_t begin, end, base;
  const char* name;  // owned by the dynamic loader
};
constexpr std::size_t kMaxModules = 128;
Module g_modules[kMaxModules];
std::size_t g_module_count = 0;
// Set by the terminate handler: the abort() it ends in is the same failure
// and must not leave a second report.
thread_local bool t_reported = false;

static_assert(std::atomic<std::size_t>::is_always_lock_free);

// ---- async-signal-safe helpers, shared by every kind of report ----

std::size_t format_decimal(char* out, std::uint64_t value) {
  char reversed[20];
  std::size_t size = 0;
  do {
    reversed[size++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (std::size_t i = 0; i < size; ++i) out[i] = reversed[size - 1 - i];
  return size;
}

std::size_t format_hex(char* out, std::uintptr_t value) {
  constexpr std::size_t kDigits = sizeof(value) * 2;
  out[0] = '0';
  out[1] = 'x';
  for (std::size_t i = 0; i < kDigits; ++i) out[2 + i] = base::kHexDigits[(value >> (4 * (kDigits - 1 - i))) & 0xF];
  return 2 + kDigits;
}

char* append(char* out, const char* text) {
  while (*text) *out++ = *text++;
  return out;
}

std::uint64_t unix_seconds() {
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(now.tv_sec);
}

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Creates `path` and its missing parents; failures show up when the file is
// opened. `path` is a writable copy.
void make_folder(char* path, std::size_t size) {
  for (std::size_t i = 1; i < size; ++i) {
    if (path[i] != '/') continue;
    path[i] = '\0';
    ::mkdir(path, 0777);
    path[i] = '/';
  }
  ::mkdir(path, 0777);
}

// Opens a new report file: crash-<unix>.json, else crash-<unix>-2.json, -3,
// ... so that two failures in one second both keep their report. -1 when
// nothing can be written.
int open_report_file() {
  const std::size_t folder_size = g_folder_size.load(std::memory_order_acquire);
  if (folder_size == 0) return -1;
  char path[kMaxFolder + kMaxFileName];
  std::memcpy(path, g_folder, folder_size);
  path[folder_size] = '\0';
  // Somebody may have deleted the folder since the last report.
  make_folder(path, folder_size);
  const std::uint64_t now = unix_seconds();
  for (std::uint64_t counter = 1; counter < 100000; ++counter) {
    char* end = append(path + folder_size, "/crash-");
    end += format_decimal(end, now);
    if (counter > 1) {
      *end++ = '-';
      end += format_decimal(end, counter);
    }
    end = append(end, ".json");
    *end = '\0';
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes JSON text through a small buffer, escaping string contents by hand
// exactly as the JSON library does (UTF-8 passes unchanged).
class ReportWriter {
 public:
  explicit ReportWriter(int fd) : fd_(fd) {}
  ~ReportWriter() { flush(); }
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;

  void raw(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) put(data[i]);
  }
  void raw(const char* text) { raw(text, std::strlen(text)); }
  void escaped(const char* text) {
    for (; *text; ++text) {
      const auto c = static_cast<unsigned char>(*text);
      switch (c) {
        case '"': raw("\\\""); break;
        case '\\': raw("\\\\"); break;
        case '\b': raw("\\b"); break;
        case '\f': raw("\\f"); break;
        case '\n': raw("\\n"); break;
        case '\r': raw("\\r"); break;
        case '\t': raw("\\t"); break;
        default:
          if (c < 0x20) {
            raw("\\u00");
            put(base::kHexDigits[c >> 4]);
            put(base::kHexDigits[c & 0xF]);
          } else {
            put(static_cast<char>(c));
          }
      }
    }
  }
  void flush() {
    write_all(fd_, buffer_, used_);
    used_ = 0;
  }

 private:
  void put(char c) {
    if (used_ == sizeof buffer_) flush();
    buffer_[used_++] = c;
  }
  int fd_;
  char buffer_[1024];
  std::size_t used_ = 0;
};

int note_module(dl_phdr_info* info, std::size_t /*size*/, void* /*data*/) {
  if (g_module_count == kMaxModules) return 1;
  std::uintptr_t begin = UINTPTR_MAX, end = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD) continue;
    begin = std::min<std::uintptr_t>(begin, info->dlpi_addr + header.p_vaddr);
    end = std::max<std::uintptr_t>(end, info->dlpi_addr + header.p_vaddr + header.p_memsz);
  }
  if (begin >= end) return 0;
  const char* name = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : "lumvaro";
  if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
  g_modules[g_module_count++] = {begin, end, info->dlpi_addr, name};
  return 0;
}

// " libc.so.6+0x2724a" for an address inside a module noted at install time.
void write_module_offset(ReportWriter& out, std::uintptr_t address) {
  for (std::size_t i = 0; i < g_module_count; ++i) {
    const Module& module = g_modules[i];
    if (address < module.begin || address >= module.end) continue;
    char offset[2 + sizeof(std::uintptr_t) * 2];
    out.raw(" ");
    out.escaped(module.name);
    out.raw("+");
    out.raw(offset, format_hex(offset, address - module.base));
    return;
  }
}

// The same object as payload_text writes, built without the heap: members in
// ascending key order, compact, the stack as "at <location>" and one line per
// frame with its address and, where known, its module and offset.
void write_signal_report(const FatalSignal& failure) {
  void* frames[kMaxFrames];
  const int frame_count = ::backtrace(frames, kMaxFrames);
  char occurred_at[20];
  const std::size_t occurred_at_size = format_decimal(occurred_at, unix_seconds());
  const int fd = open_report_file();
  if (fd < 0) return;
  {
    ReportWriter out(fd);
    out.raw("{\"appVersion\":\"");
    out.escaped(build_config::kAppVersion);
    out.raw("\",\"context\":{\"location\":\"");
    out.escaped(failure.location);
    out.raw("\",\"thread\":\"");
    out.escaped(host::thread_name());
    out.raw("\"},\"kind\":\"crash\",\"message\":\"");
    out.escaped(failure.message);
    out.raw("\",\"occurredAt\":\"");
    out.raw(occurred_at, occurred_at_size);
    out.raw("\",\"stack\":\"at ");
    out.escaped(failure.location);
    for (int i = 0; i < frame_count; ++i) {
      char line[64];
      char* end = append(line, "\\n#");
      end += format_decimal(end, static_cast<std::uint64_t>(i));
      *end++ = ' ';
      end += format_hex(end, reinterpret_cast<std::uintptr_t>(frames[i]));
      out.raw(line, static_cast<std::size_t>(end - line));
      write_module_offset(out, reinterpret_cast<std::uintptr_t>(frames[i]));
    }
    out.raw("\"}");
  }
  ::close(fd);
}

void on_fatal_signal(int number, siginfo_t* /*info*/, void* /*context*/) {
  const int saved_errno = errno;
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
    if (kFatalSignals[i].number != number) continue;
    if (!(number == SIGABRT && t_reported)) write_signal_report(kFatalSignals[i]);
    ::sigaction(number, &g_previous_actions[i], nullptr);
  }
  // The signal stays blocked while this handler runs; the raised one reaches
  // the previous handler (by default: the end of the process) on return. A
  // faulting instruction would fault again there anyway.
  ::raise(number);
  errno = saved_errno;
}

// ---- reports from normal context (may allocate) ----

// "/opt/lumvaro(_ZN6safety3fooEv+0x1a) [0x55d1c0]" with the name demangled.
std::string demangle_frame(std::string line) {
  const auto open = line.find('(');
  if (open == std::string::npos) return line;
  const auto plus = line.find('+', open);
  if (plus == std::string::npos || plus == open + 1) return line;
  const std::string mangled = line.substr(open + 1, plus - open - 1);
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                   &std::free);
  if (status == 0 && name) line.replace(open + 1, plus - open - 1, name.get());
  return line;
}

std::string render_backtrace() {
  void* frames[kMaxFrames];
  const int count = ::backtrace(frames, kMaxFrames);
  std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count), &std::free);
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += '\n';
    text += '#' + std::to_string(i) + ' ';
    if (symbols) {
      text += demangle_frame(symbols.get()[i]);
    } else {
      char hex[2 + sizeof(std::uintptr_t) * 2];
      text.append(hex, format_hex(hex, reinterpret_cast<std::uintptr_t>(frames[i])));
    }
  }
  return text;
}

void write_report(std::string_view message, std::string_view location) {
  std::string stack = "at ";
  stack += location;
  stack += '\n';
  stack += render_backtrace();
  nlohmann::json context = nlohmann::json::object();
  context["location"] = std::string(location);
  context["thread"] = host::thread_name();
  const std::string text = payload_text("crash", message, stack, context, unix_now_string());
  const int fd = open_report_file();
  if (fd < 0) return;
  write_all(fd, text.data(), text.size());
  ::close(fd);
}

void report_failure(std::string_view message, std::string_view location) {
  try {
    write_report(message, location);
  } catch (...) {
    // A report that cannot be written is lost; the failure still goes on.
  }
}

std::string current_exception_message() {
  const std::exception_ptr current = std::current_exception();
  if (!current) return kNoMessage;
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const std::string& text) {
    return text;
  } catch (const char* text) {
    return text ? text : kNoMessage;
  } catch (...) {
    // Something thrown that is not a text of any kind: the report says so.
  }
  return kNoMessage;
}

[[noreturn]] void on_terminate() {
  t_reported = true;
  try {
    write_report(current_exception_message(), kTerminateLocation);
  } catch (...) {
    // The report could not be written and there is nowhere left to record
    // that: the process is ending either way.
  }
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

}  // namespace

void install_crash_hook(const std::filesystem::path& crash_reports_dir) {
  const std::string& folder = crash_reports_dir.native();
  g_folder_size.store(0, std::memory_order_release);
  if (!folder.empty() && folder.size() < kMaxFolder) {
    std::memcpy(g_folder, folder.data(), folder.size());
    g_folder[folder.size()] = '\0';
    g_folder_size.store(folder.size(), std::memory_order_release);
  }
  if (g_installed.exchange(true)) return;

  // backtrace() loads the unwinder on its first call: do that here, not in a
  // signal handler.
  void* warm_up[1];
  (void)::backtrace(warm_up, 1);
  ::dl_iterate_phdr(note_module, nullptr);

  // A stack overflow of the installing (main) thread needs a stack of its own
  // to be reported from.
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t alternate{};
    alternate.ss_sp = g_alt_stack;
    alternate.ss_size = sizeof g_alt_stack;
    (void)::sigaltstack(&alternate, nullptr);
  }

  struct sigaction action {};
  action.sa_sigaction = on_fatal_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
    ::sigaction(kFatalSignals[i].number, &action, &g_previous_actions[i]);
  }
  g_previous_terminate = std::set_terminate(on_terminate);
  base::set_fatal_reporter(report_failure);
}

}  // namespace safety
