/*
 * Translates the page's commands into calls on one Updater and its results into replies. A check
 * stores its offer under a number, and the other commands must send that number back as "rid"; a
 * download stores its file the same way for a later install. mutex_ guards the two maps and the
 * counter and is released before a transfer or an install, so a slow server does not block other
 * commands.
 */
#include "shell/updater_plugin.h"

#include <fmt/format.h>

#include "shell/permissions.h"
#include "shell/plugin_args.h"

namespace shell {

namespace {

// A missing argument and one that is not an integer both give nullopt, so callers handle them
// alike.
std::optional<int> id_argument(const host::Invocation& invocation, std::string_view key) {
  const auto* value = plugin_argument(invocation, key);
  if (!value || !value->is_number_integer()) return std::nullopt;
  return value->get<int>();
}

nlohmann::json describe(int id, const UpdateOffer& offer) {
  return {{"rid", id},
          {"currentVersion", offer.current_version},
          {"version", offer.version},
          {"date", offer.date},
          {"body", offer.notes},
          {"rawJson", offer.raw}};
}

}  // namespace

// Any command other than check needs a known offer. Download and install have their own branches;
// whatever remains fetches and installs in one go.
void UpdaterPlugin::run(const host::Invocation& invocation, const Emit& emit) {
  const host::Reply& reply = invocation.reply;
  const std::string_view command = invocation.command;

  if (command == op::kUpdaterCheck) {
    std::vector<std::pair<std::string, std::string>> headers;
    // An absent list and a null one both mean no extra headers; a malformed one is refused before
    // any request is made.
    if (const auto* list = plugin_argument(invocation, "headers"); list && !list->is_null()) {
      if (!list->is_array())
        return reply.send(host::Answer::error(bad_plugin_argument(invocation, "headers", "a list")));
      for (const auto& pair : *list) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
          return reply.send(
              host::Answer::error(bad_plugin_argument(invocation, "headers", "a list of name and value pairs")));
        }
        headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
      }
    }
    auto timeout = std::chrono::milliseconds(30000);
    // Only an unsigned number replaces the 30 seconds, held between 1 and 120 seconds: 500 becomes
    // 1000.
    if (const auto* t = plugin_argument(invocation, "timeout"); t && t->is_number_unsigned()) {
      timeout = std::chrono::milliseconds(std::clamp<std::uint64_t>(t->get<std::uint64_t>(), 1000, 120000));
    }
    auto offer = updater_.check(headers, timeout);
    if (!offer) return reply.send(host::Answer::error(offer.error()));
    if (!offer->has_value()) return reply.send(host::Answer::null());
    std::lock_guard lock(mutex_);
    const int id = next_id_++;
    // Built before the offer is moved into the map on the next line, which leaves the original
    // emptied.
    const auto answer = describe(id, **offer);
    offers_.emplace(id, std::move(**offer));
    return reply.send(host::Answer::json(answer));
  }

  const auto rid = id_argument(invocation, "rid");
  // A copy, so it stays usable after the lock is released. The stored offer remains, and the page
  // may use its number again.
  std::optional<UpdateOffer> offer;
  {
    std::lock_guard lock(mutex_);
    if (rid) {
      if (auto it = offers_.find(*rid); it != offers_.end()) offer = it->second;
    }
  }
  if (!offer) return reply.send(host::Answer::error(bad_plugin_argument(invocation, "rid", "an update from a check")));

  // Shared by the two commands that download. The callback runs inside download(), on this same
  // thread, so capturing locals by reference is fine.
  const auto fetch = [&]() -> base::Result<std::filesystem::path> {
    const auto channel = id_argument(invocation, "onEvent").value_or(0);
    return updater_.download(*offer, [&](const DownloadEvent& e) {
      if (e.kind == DownloadEvent::Kind::Started) {
        emit(kDownloadEvent,
             {{"id", channel},
              {"event", "Started"},
              {"data",
               {{"contentLength", e.content_length ? nlohmann::json(*e.content_length) : nlohmann::json(nullptr)}}}});
      } else {
        emit(kDownloadEvent, {{"id", channel}, {"event", "Progress"}, {"data", {{"chunkLength", e.chunk_length}}}});
      }
    });
  };

  if (command == op::kUpdaterDownload) {
    auto file = fetch();
    if (!file) return reply.send(host::Answer::error(file.error()));
    std::lock_guard lock(mutex_);
    // Offers and files draw from one counter, so a file's number never equals an offer's.
    const int id = next_id_++;
    files_[id] = *file;
    return reply.send(host::Answer::json(id));
  }

  std::filesystem::path file;
  if (command == op::kUpdaterInstall) {
    const auto bytes = id_argument(invocation, "bytesRid");
    std::lock_guard lock(mutex_);
    // A missing number leads to the same end() as an unknown one, so both get the same error.
    const auto it = bytes ? files_.find(*bytes) : files_.end();
    if (it == files_.end())
      return reply.send(host::Answer::error(bad_plugin_argument(invocation, "bytesRid", "a download")));
    file = it->second;
  } else {
    // If this version was downloaded before, the updater answers with that file and no progress
    // events are sent.
    auto fetched = fetch();
    if (!fetched) return reply.send(host::Answer::error(fetched.error()));
    file = *fetched;
  }
  if (auto installed = updater_.install(*offer, file); !installed) {
    return reply.send(host::Answer::error(installed.error()));
  }
  reply.send(host::Answer::null());
}

}  // namespace shell
