/*
 * Turns a server's JSON answer into an offer, streams the offered file into a temporary file
 * beside the program, and renames that file over the program. check() fills in the endpoint and
 * leaves the answer to read_update_answer(); download() and install() then work from the resulting
 * offer. Both transfers start in new_request() and feed a sink whose static write() is libcurl's
 * callback. A sink stops its transfer by returning 0 and notes why, so callers look at the sink
 * before libcurl's code. mutex_ guards the downloading flag and the last finished file, and is not
 * held during a transfer.
 */
#include "shell/updater.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "base/json_parse.h"
#include "build_config.h"
#include "shell/semver.h"
#include "shell/update_signature.h"

namespace shell {

namespace {

// An update description is a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxAnswerBytes = 1 << 20;
// A download that moves less than one byte a second for a minute has stalled.
constexpr long kStallSeconds = 60;
constexpr long kConnectTimeoutMs = 20000;
// Shared by download(), which names its temporary files with it, and install(), which takes no
// file without it.
constexpr std::string_view kTempPrefix = ".lumvaro-update-";

void init_curl_once() {
  // curl_easy_init() would otherwise do the global set-up itself, which is not thread-safe in
  // every libcurl; call_once makes concurrent first requests wait for a single set-up.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// Sets what both transfers share; redirects, time limits and the sink are left to the caller. The
// handle is null when libcurl cannot create one, so callers test it before use.
CurlHandle new_request(std::string_view url, bool allow_loopback_http) {
  init_curl_once();
  CurlHandle curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return curl;
  // libcurl copies string options, so the temporary string may die at the end of this statement.
  curl_easy_setopt(curl.get(), CURLOPT_URL, std::string(url).c_str());
  // Without this, libcurl may use signals for its timeouts, which does not suit a process with
  // several threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, allow_loopback_http ? "https,http" : "https");
  // Redirects may only lead to another HTTPS address.
  curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, fmt::format("Lumvaro/{}", build_config::kAppVersion).c_str());
  return curl;
}

// Builds the message from libcurl's fixed text for the code alone, so neither the address nor a
// request header ends up in it.
std::string network_failure(CURLcode code) {
  return fmt::format("Could not reach the update server: {}.", curl_easy_strerror(code));
}

bool is_loopback_host(std::string_view authority) {
  // Strip a port; the loopback names only, never a name that resolves elsewhere.
  if (authority.starts_with("[::1]")) return authority.size() == 5 || authority[5] == ':';
  const auto colon = authority.find(':');
  const auto host = authority.substr(0, colon);
  return host == "127.0.0.1" || host == "localhost";
}

std::string file_error(std::string_view what, int error) {
  return fmt::format("The update could not be {}: {}.", what, std::strerror(error));
}

// The errors that mean this user may not change the program's folder, a read-only file system
// included. Callers answer them with kSystemManaged instead of a plain file error.
bool is_permission_error(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Flushes the folder's own entries. Syncing a file does not make its new name durable, so
// install() needs this after its rename.
base::Status sync_directory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return base::fail(file_error("saved", errno));
  const int rc = ::fsync(fd);
  // Taken before close(), which may overwrite errno.
  const int error = errno;
  ::close(fd);
  if (rc != 0) return base::fail(file_error("saved", error));
  return {};
}

// Collects the check's answer, refusing one past kMaxAnswerBytes.
struct AnswerSink {
  std::string body;
  bool too_large = false;
  // libcurl passes 1 as the item size, so n alone is the byte count. Returning anything but n
  // makes it abort the transfer with a write error.
  static size_t write(char* data, size_t, size_t n, void* user) {
    auto* s = static_cast<AnswerSink*>(user);
    // Checked before appending, so body never grows past the limit: an answer of exactly 1048576
    // bytes is kept, one byte more is refused.
    if (s->body.size() + n > kMaxAnswerBytes) {
      s->too_large = true;
      return 0;
    }
    s->body.append(data, n);
    return n;
  }
};

std::string too_large(std::uint64_t limit) {
  // The shift turns bytes into whole MiB: 536870912 becomes 512.
  return fmt::format("The update is larger than {} MiB: it was not downloaded.", limit >> 20);
}

// Writes a download to its file, hashes it for its signature on the way, and
// tells the page how far it has come.
struct FileSink {
  CURL* curl;
  int fd;
  // Points at the caller's function, which has to outlive the transfer. The function may be empty,
  // so it is tested before each call.
  const std::function<void(const DownloadEvent&)>* on_event;
  std::uint64_t limit;
  UpdateHash hash;
  // Never exceeds limit, which keeps the subtraction in write() from wrapping below zero.
  std::uint64_t received = 0;
  bool started = false;
  bool too_large = false;
  // The errno of a failed write to the file; libcurl itself would only report a general write
  // error.
  int write_error = 0;

  // Sends the Started event once. It waits for the first chunk because the response headers, and
  // so the length, are known by then.
  void start() {
    if (started) return;
    started = true;
    // libcurl gives -1 when the server announced no length; content_length then stays empty.
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    DownloadEvent event;
    if (length >= 0) event.content_length = static_cast<std::uint64_t>(length);
    if (*on_event) (*on_event)(event);
  }

  static size_t write(char* data, size_t, size_t n, void* user) {
    auto* s = static_cast<FileSink*>(user);
    s->start();
    // Compares with the room left instead of adding, so nothing can overflow. With a limit of
    // 1048576 and 1048570 received, 6 more bytes pass and 7 are refused.
    if (n > s->limit - s->received) {
      s->too_large = true;
      return 0;
    }
    s->received += n;
    s->hash.add(data, n);
    // write() may take only part of the chunk, so the loop goes on from where it stopped; a call
    // interrupted by a signal is simply repeated.
    for (size_t written = 0; written < n;) {
      const auto w = ::write(s->fd, data + written, n - written);
      if (w < 0) {
        if (errno == EINTR) continue;
        s->write_error = errno;
        return 0;
      }
      written += static_cast<size_t>(w);
    }
    // Sent once the whole chunk is in the file. It carries this chunk's size, not the running
    // total, so the receiver adds the chunks up.
    if (*s->on_event) (*s->on_event)(DownloadEvent{DownloadEvent::Kind::Progress, std::nullopt, n});
    return n;
  }
};

}  // namespace

const std::filesystem::path& program_file() {
  // Read on the first call and kept for the life of the process. A failed read leaves an empty
  // path, which check_writable() refuses.
  static const std::filesystem::path path = [] {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
  }();
  return path;
}

// Leaves target, the loopback switch and the size limit at their defaults. The arch names matter
// beyond the address: read_update_answer() joins target and arch into a key such as
// "linux-x86_64".
UpdaterConfig build_updater_config() {
  UpdaterConfig config;
  config.endpoint = build_config::kUpdateEndpoint;
  config.public_key = build_config::kUpdatePublicKey;
  config.current_version = build_config::kAppVersion;
#if defined(__x86_64__)
  config.arch = "x86_64";
#elif defined(__aarch64__)
  config.arch = "aarch64";
#elif defined(__i386__)
  config.arch = "i686";
#else
  config.arch = "unknown";
#endif
  config.program = program_file();
  return config;
}

base::Status check_update_address(std::string_view url, bool allow_loopback_http) {
  if (url.starts_with("https://") && url.size() > 8) return {};
  if (allow_loopback_http && url.starts_with("http://")) {
    auto rest = url.substr(7);
    const auto authority = rest.substr(0, rest.find('/'));
    if (is_loopback_host(authority)) return {};
  }
  return base::fail("Updates are only fetched over HTTPS; this update address was refused.");
}

std::string fill_endpoint(const UpdaterConfig& config) {
  std::string url = config.endpoint;
  const std::pair<std::string_view, const std::string&> fields[] = {
      {"{target}", config.target}, {"{arch}", config.arch}, {"{current_version}", config.current_version}};
  for (const auto& [name, value] : fields) {
    // The search resumes behind the inserted value, so the loop ends even if a value contains its
    // own placeholder.
    for (auto at = url.find(name); at != std::string::npos; at = url.find(name, at + value.size())) {
      url.replace(at, name.size(), value);
    }
  }
  return url;
}

// Has three outcomes: an error for an answer that cannot be used, nullopt when there is nothing
// for this program, and otherwise a filled offer. Nothing is verified here; version, address and
// signature are still only the server's claims.
base::Result<std::optional<UpdateOffer>> read_update_answer(std::string_view body, const UpdaterConfig& config) {
  const std::string bad = "The update server's answer could not be read.";
  auto parsed = base::json_read::parse_json(body);
  if (!parsed || !parsed->is_object()) return base::fail(bad);
  const auto& raw = *parsed;
  // A missing field and one that is not a string both read as empty. That is fatal for the
  // version, address and signature, while notes and date may stay empty.
  const auto text = [](const nlohmann::json& object, const char* key) -> std::string {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  UpdateOffer offer;
  offer.version = text(raw, "version");
  const auto offered = parse_semver(offer.version);
  const auto ours = parse_semver(config.current_version);
  if (!offered || !ours) return base::fail(bad);
  // An older or equal version is never an update: a downgrade is refused here.
  if (compare_semver(*offered, *ours) <= 0) return std::optional<UpdateOffer>();
  offer.current_version = config.current_version;
  offer.notes = text(raw, "notes");
  offer.date = text(raw, "pub_date");
  // Either one download for every system, or one per "{target}-{arch}".
  const auto platforms = raw.find("platforms");
  if (platforms != raw.end() && platforms->is_object()) {
    const auto mine = platforms->find(config.target + "-" + config.arch);
    // A newer release without a build for this system counts as no update, not as an error.
    if (mine == platforms->end() || !mine->is_object()) return std::optional<UpdateOffer>();
    offer.url = text(*mine, "url");
    offer.signature = text(*mine, "signature");
  } else {
    offer.url = text(raw, "url");
    offer.signature = text(raw, "signature");
  }
  if (offer.url.empty() || offer.signature.empty()) return base::fail(bad);
  offer.raw = raw;
  return std::optional<UpdateOffer>(std::move(offer));
}

Updater::Updater(UpdaterConfig config) : config_(std::move(config)) {}

// Makes one request and sorts its outcome: 204 means no update, 200 carries an offer to read, and
// any other status is an error.
base::Result<std::optional<UpdateOffer>> Updater::check(const std::vector<std::pair<std::string, std::string>>& headers,
                                                        std::chrono::milliseconds timeout) {
  if (config_.endpoint.empty() || config_.public_key.empty()) return base::fail(std::string(kNoUpdates));
  const std::string url = fill_endpoint(config_);
  TRY(check_update_address(url, config_.allow_loopback_http));

  auto curl = new_request(url, config_.allow_loopback_http);
  if (!curl) return base::fail("Could not reach the update server.");
  // libcurl keeps only a pointer to this list, so it has to live until the transfer is over.
  HeaderList list(nullptr, curl_slist_free_all);
  for (const auto& [name, value] : headers) {
    // A line break in a header would let the page write headers of its own.
    if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
      return base::fail("A request header for the update check is not valid.");
    }
    // "Name;" is libcurl's form for a header with an empty value.
    const auto line = value.empty() ? name + ";" : name + ": " + value;
    list.reset(curl_slist_append(list.release(), line.c_str()));
    if (!list) return base::fail("Could not reach the update server.");
  }
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  // A redirect is not followed, so the caller's headers go to the configured endpoint alone. A 302
  // ends as a status error below.
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);

  AnswerSink sink;
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &AnswerSink::write);
  const CURLcode code = curl_easy_perform(curl.get());
  // Tested before the code, because the sink's refusal also shows up there as a write error that
  // would read like a network failure.
  if (sink.too_large) return base::fail("The update server's answer could not be read.");
  if (code != CURLE_OK) return base::fail(network_failure(code));
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status == 204) return std::optional<UpdateOffer>();
  if (status != 200) return base::fail(fmt::format("The update server answered with status {}.", status));
  return read_update_answer(sink.body, config_);
}

// Looks at the folder rather than the program's file: creating the temporary file and renaming it
// both change folder entries, which takes write and search permission there.
base::Status Updater::check_writable() const {
  const auto dir = config_.program.parent_path();
  if (config_.program.empty() || ::access(dir.c_str(), W_OK | X_OK) != 0) {
    return base::fail(std::string(kSystemManaged));
  }
  return {};
}

base::Result<std::filesystem::path> Updater::download(const UpdateOffer& offer,
                                                      const std::function<void(const DownloadEvent&)>& on_event) {
  if (config_.public_key.empty()) return base::fail(std::string(kNoUpdates));
  const auto key = TRY(parse_minisign_key(config_.public_key));
  TRY(check_update_address(offer.url, config_.allow_loopback_http));
  {
    std::lock_guard lock(mutex_);
    if (downloading_) return base::fail(std::string(kAlreadyDownloading));
    std::error_code ec;
    // The file may have been deleted since, so its presence is checked too. A hit returns before
    // any request and sends no events.
    if (downloaded_version_ == offer.version && std::filesystem::exists(downloaded_file_, ec)) {
      return downloaded_file_;
    }
    // The flag, not the lock, keeps a second download out, so that one is refused at once instead
    // of waiting for the first transfer.
    downloading_ = true;
  }
  // Clears the flag on every way out from here on. Its destructor takes mutex_, so any lock held
  // at the end of download() must be declared after it and thus be released first.
  struct Done {
    Updater* self;
    ~Done() {
      std::lock_guard lock(self->mutex_);
      self->downloading_ = false;
    }
  } done{this};
  TRY(check_writable());

  // Private (0600) until it has been verified and installed.
  auto pattern = (config_.program.parent_path() / (std::string(kTempPrefix) + "XXXXXX")).string();
  // Replaces the X's in pattern with the name it chose. Being in the program's folder keeps the
  // later rename within one file system.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (is_permission_error(error)) return base::fail(std::string(kSystemManaged));
    return base::fail(file_error("saved", error));
  }
  const std::filesystem::path path = pattern;
  // Closes the descriptor on every exit and deletes the file unless keep was set, so a failed
  // download leaves nothing behind.
  struct Temp {
    int fd;
    std::filesystem::path path;
    bool keep = false;
    ~Temp() {
      if (fd >= 0) ::close(fd);
      if (!keep) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
      }
    }
  } temp{fd, path};

  auto curl = new_request(offer.url, config_.allow_loopback_http);
  if (!curl) return base::fail("Could not reach the update server.");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
  // Turns a status of 400 or above into a failure, so an error page is not taken for the file.
  curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  // There is no limit on the total time: a slow download may go on as long as bytes keep moving.
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  // A length announced past the limit is refused before the first byte.
  curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(config_.max_download_bytes));

  FileSink sink{curl.get(), fd, &on_event, config_.max_download_bytes, UpdateHash{}};
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &FileSink::write);
  const CURLcode code = curl_easy_perform(curl.get());
  if (sink.write_error) return base::fail(file_error("saved", sink.write_error));
  if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED) return base::fail(too_large(config_.max_download_bytes));
  if (code != CURLE_OK) return base::fail(network_failure(code));
  // An empty body never reaches write(), so the Started event is sent here in that case; otherwise
  // this does nothing.
  sink.start();
  if (::fsync(fd) != 0) return base::fail(file_error("saved", errno));

  // Checked now, over the hash taken while it streamed, so that a bad download
  // is thrown away at once; and again from the file before the install.
  const auto digest = TRY(sink.hash.finish());
  TRY(verify_minisign_digest(digest, offer.signature, key, release_comment(offer.version)));
  // Set only after the signature matched; every earlier return lets Temp delete the file.
  temp.keep = true;
  std::lock_guard lock(mutex_);
  // Only the newest download is kept, so the file of an earlier version is removed.
  if (!downloaded_file_.empty() && downloaded_file_ != path) {
    std::error_code ec;
    std::filesystem::remove(downloaded_file_, ec);
  }
  downloaded_version_ = offer.version;
  downloaded_file_ = path;
  return path;
}

// Takes the file through verification, flush and mode change before the rename, so a failure in
// those steps leaves the old program untouched.
base::Status Updater::install(const UpdateOffer& offer, const std::filesystem::path& downloaded) {
  if (config_.public_key.empty()) return base::fail(std::string(kNoUpdates));
  const auto key = TRY(parse_minisign_key(config_.public_key));
  TRY(check_writable());
  // Only a file this updater downloaded beside the program may replace it.
  if (downloaded.parent_path() != config_.program.parent_path() ||
      !downloaded.filename().string().starts_with(kTempPrefix)) {
    return base::fail("The update was not downloaded by this program: it was not installed.");
  }
  TRY(verify_minisign(downloaded, offer.signature, key, release_comment(offer.version)));

  // The download is still 0600; the present program's mode, such as 0755, is copied to it before
  // the rename, so the new file is executable as soon as it has the program's name.
  struct stat program_stat {};
  if (::stat(config_.program.c_str(), &program_stat) != 0) return base::fail(file_error("installed", errno));
  const int fd = ::open(downloaded.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return base::fail(file_error("installed", errno));
  // The second call is skipped when the first fails, so errno belongs to the call that failed.
  const bool synced = ::fsync(fd) == 0 && ::fchmod(fd, program_stat.st_mode & 07777) == 0;
  const int error = errno;
  ::close(fd);
  if (!synced) return base::fail(file_error("installed", error));
  // Swaps the name in one step: anyone starting the program gets the old file or the new one,
  // never a partial one. The running process keeps its old file.
  if (::rename(downloaded.c_str(), config_.program.c_str()) != 0) {
    const int rename_error = errno;
    if (is_permission_error(rename_error)) return base::fail(std::string(kSystemManaged));
    return base::fail(file_error("installed", rename_error));
  }
  TRY(sync_directory(config_.program.parent_path()));
  std::lock_guard lock(mutex_);
  // The temporary name is gone after the rename, so it must not be offered as a finished download
  // any more.
  downloaded_version_.clear();
  downloaded_file_.clear();
  return {};
}

}  // namespace shell
