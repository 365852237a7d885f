#pragma once
// The page's updater operations ("plugin:updater|…") over one Updater: the
// offers and downloads the page refers to by number, and the download's
// progress sent back as events.

#include <functional>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "host/app.h"
#include "shell/updater.h"

namespace shell {

// The event that carries a download's progress: {"id", "event", "data"} with
// "Started" ({"contentLength"}) and "Progress" ({"chunkLength"}).
inline constexpr std::string_view kDownloadEvent = "updater://download";

class UpdaterPlugin {
 public:
  using Emit = std::function<void(std::string_view event, const nlohmann::json& payload)>;
  explicit UpdaterPlugin(UpdaterConfig config) : updater_(std::move(config)) {}

  // Runs one operation and answers its reply. Blocks: call it on a
  // blocking-work thread. A successful install answers null; the page then
  // restarts the program.
  void run(const host::Invocation& invocation, const Emit& emit);

 private:
  Updater updater_;
  std::mutex mutex_;
  int next_id_ = 1;
  std::map<int, UpdateOffer> offers_;
  std::map<int, std::filesystem::path> files_;
};

}  // namespace shell
