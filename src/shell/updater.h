#pragma once
// The self-updater on Linux: asks the vendor's endpoint whether a newer
// version exists, downloads it beside the running program, checks its minisign
// signature and puts it in the program's place with one atomic rename.
//
// Calls block (network and disk); run them on a blocking-work thread, never on
// the window's thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace shell {

// The answer when this build carries no update endpoint or key.
inline constexpr std::string_view kNoUpdates = "Updates are not available in this build: it has no update endpoint.";
// The answer where the program's file belongs to the system (a package).
inline constexpr std::string_view kSystemManaged =
    "This copy of Lumvaro was installed by the system: updates come through the system's package manager.";
inline constexpr std::string_view kAlreadyDownloading = "An update is already downloading.";
// No release of ours comes near this; anything larger is not one, and a
// server that sends more is cut off while it streams.
inline constexpr std::uint64_t kMaxUpdateBytes = std::uint64_t{512} << 20;

struct UpdaterConfig {
  // Address with the placeholders {target}, {arch} and {current_version}.
  std::string endpoint;
  // Base64 text of the minisign public-key file.
  std::string public_key;
  std::string current_version;
  std::string target = "linux";
  std::string arch;
  // The running program's file, which an install replaces.
  std::filesystem::path program;
  // Plain http:// to the loopback address; only tests set it.
  bool allow_loopback_http = false;
  // The largest file a download may bring; tests lower it.
  std::uint64_t max_download_bytes = kMaxUpdateBytes;
};

// This build's configuration for the running program.
UpdaterConfig build_updater_config();

// The running program's file as it was at start (after an update has replaced
// it, the kernel's own link names the old, deleted file).
const std::filesystem::path& program_file();

// Refuses any address that is not https://, except http:// to the loopback
// address when `allow_loopback_http`.
base::Status check_update_address(std::string_view url, bool allow_loopback_http);

// The endpoint with its placeholders filled in.
std::string fill_endpoint(const UpdaterConfig& config);

struct UpdateOffer {
  std::string version;
  std::string current_version;
  std::string notes;
  std::string date;
  std::string url;
  std::string signature;
  nlohmann::json raw;  // the endpoint's whole answer
};

struct DownloadEvent {
  enum class Kind { Started, Progress };
  Kind kind = Kind::Started;
  std::optional<std::uint64_t> content_length;  // Started
  std::uint64_t chunk_length = 0;               // Progress
};

// Reads the endpoint's answer; nullopt when the offered version is not newer
// than `config.current_version`.
base::Result<std::optional<UpdateOffer>> read_update_answer(std::string_view body, const UpdaterConfig& config);

class Updater {
 public:
  explicit Updater(UpdaterConfig config);

  // Asks the endpoint with the page's request headers. The headers' values
  // (the restaurant's account key) are sent and never written anywhere.
  base::Result<std::optional<UpdateOffer>> check(const std::vector<std::pair<std::string, std::string>>& headers,
                                                 std::chrono::milliseconds timeout);

  // Downloads the offer into a private file beside the program and answers
  // its path. A version already downloaded answers the same file without a
  // second download; only one download runs at a time.
  base::Result<std::filesystem::path> download(const UpdateOffer& offer,
                                               const std::function<void(const DownloadEvent&)>& on_event);

  // The file's signature is checked while it streams in: it must be our
  // prehashed form and its signed trusted comment must name the offered
  // version. A file past `max_download_bytes` is cut off and refused.

  // Verifies the downloaded file again and puts it in the program's place.
  // The caller then restarts the program.
  base::Status install(const UpdateOffer& offer, const std::filesystem::path& downloaded);

  const UpdaterConfig& config() const { return config_; }

 private:
  base::Status check_writable() const;

  UpdaterConfig config_;
  std::mutex mutex_;
  bool downloading_ = false;
  std::string downloaded_version_;
  std::filesystem::path downloaded_file_;
};

}  // namespace shell
