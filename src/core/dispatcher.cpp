#include "core/dispatcher.h"

#include <fmt/format.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace core {

namespace {

constexpr Runs M = Runs::Main;
constexpr Runs R = Runs::Runtime;
constexpr Runs B = Runs::Blocking;

// Every command of the page: name, where it runs, whether it needs AppState.
const std::vector<CommandSpec> kCommandSpecs = {
    // Settings, backups and diagnostics
    {"get_settings", M, true},
    {"save_settings", M, true},
    {"list_backups", M, true},
    {"restore_backup", M, true},
    {"backup_database", M, true},
    {"cloud_backup_file", R, true},
    {"cloud_backup_done", M, true},
    {"cloud_restore", R, true},
    {"support_details", M, true},
    {"telemetry_record", M, true},
    {"telemetry_take", M, true},
    {"telemetry_ack", M, true},
    {"usage_report", M, true},
    // Menu and floor plan
    {"list_areas", M, true},
    {"save_area", M, true},
    {"delete_area", M, true},
    {"list_tables", M, true},
    {"save_table", M, true},
    {"delete_table", M, true},
    {"table_status", M, true},
    {"list_categories", M, true},
    {"save_category", M, true},
    {"delete_category", M, true},
    {"list_items", M, true},
    {"save_item", M, true},
    {"delete_item", M, true},
    {"set_special", M, true},
    {"import_menu", M, true},
    {"setup_tables", M, true},
    {"clear_menu", M, true},
    // Orders, bills, kitchen tickets and customers
    {"get_order", M, true},
    {"save_order", M, true},
    {"send_kot", M, true},
    {"print_bill", M, true},
    {"reprint_bill", M, true},
    {"settle_order", M, true},
    {"cancel_order", M, true},
    {"move_order", M, true},
    {"merge_orders", M, true},
    {"split_order", M, true},
    {"open_orders", M, true},
    {"table_orders", M, true},
    {"running_orders", M, true},
    {"list_orders", M, true},
    {"list_kots", M, true},
    {"kds_list", M, true},
    {"set_kot_status", M, true},
    {"find_customer", M, true},
    {"list_customers", M, true},
    {"customer_orders", M, true},
    {"list_dues", M, true},
    {"receive_due", M, true},
    {"adjust_points", M, true},
    {"loyalty_history", M, true},
    // Printing and the restaurant network
    {"list_printers", B, false},
    {"print_raw", B, false},
    {"print_escpos", M, false},
    {"printer_ping", B, false},
    {"save_bill_image", R, false},
    {"lan_info", M, false},
    {"allow_firewall", B, false},
    // Back office
    {"login", M, true},
    {"verify_approver", M, true},
    {"list_users", M, true},
    {"save_user", M, true},
    {"log_audit", M, true},
    {"list_audit", M, true},
    {"check_in_out", M, true},
    {"list_attendance", M, true},
    {"crud_list", M, true},
    {"crud_save", M, true},
    {"crud_delete", M, true},
    {"day_summary", M, true},
    {"close_day", M, true},
    {"list_day_closes", M, true},
    {"list_stock", M, true},
    {"adjust_stock", M, true},
    {"stock_moves", M, true},
    {"get_recipe", M, true},
    {"save_recipe", M, true},
    {"recipe_item_ids", M, true},
    {"save_purchase", M, true},
    {"list_purchases", M, true},
    {"pay_purchase", M, true},
    {"vendor_dues", M, true},
    {"sales_report", M, true},
    {"accounts_export", M, true},
    {"save_export", M, false},
    {"header_status", M, true},
    {"quick_search", M, true},
};

std::atomic<FatalReporter> fatal_reporter{nullptr};

}  // namespace

const std::vector<CommandSpec>& command_specs() { return kCommandSpecs; }

std::string command_not_found(std::string_view name) { return fmt::format("Command {} not found", name); }

std::unexpected<std::string> job_stopped(std::string_view job, const std::exception& e) {
  return fail(fmt::format("The {} job stopped unexpectedly: {}", job, e.what()));
}

void set_fatal_reporter(FatalReporter reporter) { fatal_reporter.store(reporter); }

void report_fatal(std::string_view message, std::string_view location) {
  if (auto reporter = fatal_reporter.load()) reporter(message, location);
}

shell::Answer to_answer(Result<nlohmann::json> result) {
  if (!result) return shell::Answer::error(std::move(result).error());
  return shell::Answer::json(*result);
}

shell::Answer to_answer(Result<RawJson> result) {
  if (!result) return shell::Answer::error(std::move(result).error());
  return shell::Answer::json_text(std::move(result->text));
}

shell::Answer to_answer(Result<shell::Bytes> result) {
  if (!result) return shell::Answer::error(std::move(result).error());
  return shell::Answer::raw(std::move(*result));
}

shell::Answer to_answer(Status result) {
  if (!result) return shell::Answer::error(std::move(result).error());
  return shell::Answer::null();
}

void Dispatcher::add(std::string_view name, Handler handler) {
  const CommandSpec* spec = nullptr;
  for (const auto& s : kCommandSpecs) {
    if (s.name == name) spec = &s;
  }
  if (!spec || handlers_.contains(name)) {
    std::fprintf(stderr, "command table: %.*s is %s\n", static_cast<int>(name.size()), name.data(),
                 spec ? "registered twice" : "not a command of the page");
    std::abort();
  }
  handlers_.emplace(std::string(name), Entry{spec, std::move(handler)});
}

bool Dispatcher::invoke(const shell::AppHandle& app, shell::Invocation& invocation) const {
  // Names match byte for byte: no trimming, no case folding, no aliases.
  auto it = handlers_.find(invocation.command);
  if (it == handlers_.end()) return false;
  const Entry& entry = it->second;
  if (entry.spec->runs == Runs::Main) {
    run(app, entry, invocation);
    return true;
  }
  // Run-time commands leave the event loop at once and answer when done.
  auto moved = std::make_shared<shell::Invocation>(std::move(invocation));
  if (entry.spec->runs == Runs::Blocking) {
    app.runtime().spawn_blocking([this, app, &entry, moved] { run(app, entry, *moved); });
  } else {
    app.runtime().spawn([this, app, &entry, moved] { run(app, entry, *moved); });
  }
  return true;
}

void Dispatcher::run(const shell::AppHandle& app, const Entry& entry, shell::Invocation& invocation) const {
  Call call{app, nullptr, &invocation, entry.spec->name};
  if (entry.spec->needs_state) {
    call.state = app.state<AppState>();
    if (!call.state) {
      invocation.reply.send(shell::Answer::error(fmt::format(
          "state not managed for field `state` on command `{}`. Register AppState with the application before "
          "this command is used.",
          entry.spec->name)));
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
    report_fatal(e.what(), fmt::format("command {}", entry.spec->name));
    answer = shell::Answer::error(fmt::format("Something went wrong: {}", e.what()));
  }
  invocation.reply.send(std::move(answer));
}

}  // namespace core
