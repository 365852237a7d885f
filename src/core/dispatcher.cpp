#include "core/dispatcher.h"

#include <fmt/format.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace core {

namespace {

// Every command of the page: name, where it runs, whether it needs AppState.
// The long reads (reports, exports, the lists that can be long) run on a
// worker with a reader of their own, and the menu import, a long write, on a
// worker under the lock: the window's thread goes on with the till meanwhile.
const std::vector<CommandRow> kCommandRows = {
    // Settings, backups and diagnostics
    {"get_settings", Runs::Main, true},
    {"save_settings", Runs::Main, true},
    {"list_backups", Runs::Blocking, true},
    {"restore_backup", Runs::Blocking, true},
    {"backup_database", Runs::Blocking, true},
    {"backup_folder", Runs::Blocking, true},
    {"cloud_backup_file", Runs::Runtime, true},
    {"cloud_backup_done", Runs::Main, true},
    {"cloud_restore", Runs::Runtime, true},
    {"support_details", Runs::Blocking, true},
    {"telemetry_record", Runs::Main, true},
    {"telemetry_take", Runs::Main, true},
    {"telemetry_ack", Runs::Main, true},
    {"usage_report", Runs::Main, true},
    // Menu and floor plan
    {"list_areas", Runs::Main, true},
    {"save_area", Runs::Main, true},
    {"delete_area", Runs::Main, true},
    {"list_tables", Runs::Main, true},
    {"save_table", Runs::Main, true},
    {"delete_table", Runs::Main, true},
    {"table_status", Runs::Main, true},
    {"list_categories", Runs::Main, true},
    {"save_category", Runs::Main, true},
    {"delete_category", Runs::Main, true},
    {"list_items", Runs::Main, true},
    {"save_item", Runs::Main, true},
    {"delete_item", Runs::Main, true},
    {"set_special", Runs::Main, true},
    {"import_menu", Runs::Runtime, true},
    {"setup_tables", Runs::Main, true},
    {"clear_menu", Runs::Main, true},
    // Orders, bills, kitchen tickets and customers
    {"get_order", Runs::Main, true},
    {"save_order", Runs::Main, true},
    {"send_kot", Runs::Main, true},
    {"print_bill", Runs::Main, true},
    {"reprint_bill", Runs::Main, true},
    {"settle_order", Runs::Main, true},
    {"cancel_order", Runs::Main, true},
    {"move_order", Runs::Main, true},
    {"merge_orders", Runs::Main, true},
    {"split_order", Runs::Main, true},
    {"open_orders", Runs::Main, true},
    {"table_orders", Runs::Main, true},
    {"running_orders", Runs::Main, true},
    {"list_orders", Runs::Main, true},
    {"list_kots", Runs::Main, true},
    {"kds_list", Runs::Main, true},
    {"set_kot_status", Runs::Main, true},
    {"find_customer", Runs::Main, true},
    {"list_customers", Runs::Runtime, true},
    {"customer_orders", Runs::Runtime, true},
    {"list_dues", Runs::Runtime, true},
    {"receive_due", Runs::Main, true},
    {"adjust_points", Runs::Main, true},
    {"loyalty_history", Runs::Main, true},
    // Printing and the restaurant network
    {"list_printers", Runs::Blocking, false},
    {"print_raw", Runs::Blocking, false},
    {"print_escpos", Runs::Blocking, false},
    {"printer_ping", Runs::Blocking, false},
    {"save_bill_image", Runs::Runtime, false},
    {"lan_info", Runs::Blocking, false},
    {"allow_firewall", Runs::Blocking, false},
    // Back office
    {"login", Runs::Main, true},
    {"verify_approver", Runs::Main, true},
    {"list_users", Runs::Main, true},
    {"save_user", Runs::Main, true},
    {"log_audit", Runs::Main, true},
    {"list_audit", Runs::Runtime, true},
    {"check_in_out", Runs::Main, true},
    {"list_attendance", Runs::Main, true},
    {"crud_list", Runs::Main, true},
    {"crud_save", Runs::Main, true},
    {"crud_delete", Runs::Main, true},
    {"day_summary", Runs::Main, true},
    {"close_day", Runs::Main, true},
    {"list_day_closes", Runs::Main, true},
    {"list_stock", Runs::Main, true},
    {"adjust_stock", Runs::Main, true},
    {"stock_moves", Runs::Main, true},
    {"get_recipe", Runs::Main, true},
    {"save_recipe", Runs::Main, true},
    {"recipe_item_ids", Runs::Main, true},
    {"save_purchase", Runs::Main, true},
    {"list_purchases", Runs::Main, true},
    {"pay_purchase", Runs::Main, true},
    {"vendor_dues", Runs::Main, true},
    {"sales_report", Runs::Runtime, true},
    {"accounts_export", Runs::Runtime, true},
    {"save_export", Runs::Main, false},
    {"header_status", Runs::Main, true},
    {"quick_search", Runs::Main, true},
};

std::atomic<FatalReporter> fatal_reporter{nullptr};

}  // namespace

const std::vector<CommandRow>& command_rows() { return kCommandRows; }

std::unexpected<Error> job_stopped(std::string_view job, const std::exception& e) {
  return fail(fmt::format("The {} job stopped unexpectedly: {}", job, e.what()));
}

void set_fatal_reporter(FatalReporter reporter) { fatal_reporter.store(reporter); }

void report_fatal(std::string_view message, std::string_view location) {
  if (auto reporter = fatal_reporter.load()) reporter(message, location);
}

shell::Answer to_answer(Result<nlohmann::json> result) {
  if (!result) return shell::Answer::error(std::move(result).error().text);
  return shell::Answer::json(*result);
}

shell::Answer to_answer(Result<RawJson> result) {
  if (!result) return shell::Answer::error(std::move(result).error().text);
  return shell::Answer::json_text(std::move(result->text));
}

shell::Answer to_answer(Result<shell::Bytes> result) {
  if (!result) return shell::Answer::error(std::move(result).error().text);
  return shell::Answer::raw(std::move(*result));
}

shell::Answer to_answer(Status result) {
  if (!result) return shell::Answer::error(std::move(result).error().text);
  return shell::Answer::null();
}

void Dispatcher::add(std::string_view name, Handler handler) {
  const CommandRow* row = nullptr;
  for (const auto& r : kCommandRows) {
    if (r.name == name) row = &r;
  }
  if (!row || handlers_.contains(name)) {
    std::fprintf(stderr, "command table: %.*s is %s\n", static_cast<int>(name.size()), name.data(),
                 row ? "registered twice" : "not a command of the page");
    std::abort();
  }
  handlers_.emplace(std::string(name), Entry{row, std::move(handler)});
}

bool Dispatcher::invoke(const shell::AppHandle& app, shell::Invocation& invocation) const {
  // Names match byte for byte: no trimming, no case folding, no aliases.
  auto it = handlers_.find(invocation.command);
  if (it == handlers_.end()) return false;
  const Entry& entry = it->second;
  if (entry.row->runs == Runs::Main) {
    run(app, entry, invocation);
    return true;
  }
  // Run-time commands leave the event loop at once and answer when done.
  auto moved = std::make_shared<shell::Invocation>(std::move(invocation));
  if (entry.row->runs == Runs::Blocking) {
    app.runtime().spawn_blocking([this, app, &entry, moved] { run(app, entry, *moved); });
  } else {
    app.runtime().spawn([this, app, &entry, moved] { run(app, entry, *moved); });
  }
  return true;
}

void Dispatcher::run(const shell::AppHandle& app, const Entry& entry, shell::Invocation& invocation) const {
  Call call{app, nullptr, &invocation, entry.row->name};
  if (entry.row->needs_state) {
    call.state = app.state<AppState>();
    if (!call.state) {
      invocation.reply.send(shell::Answer::error(fmt::format(
          "state not managed for field `state` on command `{}`. Register AppState with the application before "
          "this command is used.",
          entry.row->name)));
      return;
    }
  }
  shell::Answer answer;
  try {
    answer = entry.handler(call);
  } catch (const std::exception& e) {
    // A fault in one command must not take the till down at rush hour: the
    // lock and any open transaction were released on the way out, so record
    // the fault and answer it.
    report_fatal(e.what(), fmt::format("command {}", entry.row->name));
    answer = shell::Answer::error(fmt::format("Something went wrong: {}", e.what()));
  }
  invocation.reply.send(std::move(answer));
}

}  // namespace core
