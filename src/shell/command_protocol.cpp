/*
 * Holds the rules for turning a web request into a command and a command's answer into a response,
 * without touching a connection itself. read_command_head checks the request line and headers and
 * yields the command's name and payload kind, or a Refusal ready to send. read_payload then turns
 * the body into what the command takes, and invoke_or_not_found hands the invocation over.
 * answer_head and answer_text shape the result, with error sentences written as JSON strings.
 */
#include "shell/command_protocol.h"

#include <fmt/format.h>

#include "base/json_parse.h"
#include "base/json_write.h"
#include "base/text.h"
#include "base/url_text.h"

namespace shell {

namespace {
constexpr std::string_view kJson = "application/json";
constexpr std::string_view kBytes = "application/octet-stream";
constexpr std::string_view kText = "text/plain; charset=utf-8";
}  // namespace

std::string_view Refusal::content_type() const { return as_json ? kJson : kText; }

// Goes by the same flag as content_type, so the body and its declared type agree.
std::string Refusal::body() const { return as_json ? json_sentence(sentence) : sentence; }

std::string_view Refusal::error_kind() const { return kind ? base::error_kind_name(*kind) : std::string_view{}; }

Refusal bad_request(std::string sentence, bool as_json) {
  return {400, "Bad Request", std::move(sentence), as_json, {}, base::ErrorKind::Input};
}

Refusal body_too_large(bool as_json) { return {413, "Payload Too Large", std::string(kBodyTooLarge), as_json, {}}; }

Refusal not_found() { return {404, "Not Found", "Not found", false, {}}; }

// An empty result means the method is accepted; the refusal names the two methods that are.
std::optional<Refusal> check_file_method(std::string_view method) {
  if (method == "GET" || method == "HEAD") return std::nullopt;
  return Refusal{405, "Method Not Allowed", "Method not allowed", false, "GET, HEAD"};
}

// The order of the checks decides which refusal is sent when several apply: method, token, content
// type, name. A request with a wrong token is thus turned away before its type or name is looked
// at.
std::expected<CommandHead, Refusal> read_command_head(std::string_view method, bool token_ok,
                                                      std::string_view content_type, std::string_view encoded_name) {
  if (method != "POST") {
    return std::unexpected(Refusal{405, "Method Not Allowed", "Commands are sent with POST.", true, "POST"});
  }
  if (!token_ok) return std::unexpected(Refusal{401, "Unauthorized", std::string(kWrongToken), true, {}});
  CommandHead head;
  const std::string type = base::media_type(content_type);
  if (type == kJson) {
    head.kind = PayloadKind::Json;
  } else if (type == kBytes) {
    head.kind = PayloadKind::Bytes;
  } else {
    return std::unexpected(
        Refusal{415, "Unsupported Media Type", "Send application/json or application/octet-stream.", true, {}});
  }
  // Only the encoding is checked here. Whether a command of that name exists shows later, in
  // invoke_or_not_found.
  auto name = base::percent_decode(encoded_name);
  if (!name) return std::unexpected(bad_request("The command name is not valid."));
  head.name = std::move(*name);
  return head;
}

base::Result<nlohmann::json> json_payload(std::string_view body) {
  // A command without arguments may send no body at all; it then gets an empty object instead of a
  // parse error.
  if (body.empty()) return nlohmann::json::object();
  auto value = base::json_read::parse_json(body);
  if (value) return std::move(*value);
  // Told apart from bad syntax, because such a body may be well-formed JSON and the sender needs
  // to know the limit.
  if (value.error().fault == base::json_read::ParseFault::TooDeep) {
    return base::input_error(fmt::format("The request body nests deeper than {} levels.", base::json_read::kMaxDepth));
  }
  return base::input_error("The request body is not valid JSON.");
}

base::Result<host::Payload> read_payload(PayloadKind kind, host::Bytes body) {
  if (kind == PayloadKind::Bytes) return host::Payload(std::move(body));
  // The view borrows the bytes of body, which lives until parsing is done.
  return host::Payload(TRY(json_payload(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()))));
}

// Names are stored in lower case, so "Accept" and "accept" share one entry. A repeated header is
// joined to the first: "a" and then "b" become "a, b".
void add_header(host::Headers& headers, std::string_view name, std::string_view value) {
  auto [it, inserted] = headers.emplace(base::ascii_lower(name), std::string(value));
  if (!inserted) it->second += fmt::format(", {}", value);
}

void invoke_or_not_found(const host::InvokeHandler& invoke, const host::AppHandle& app, host::Invocation& invocation) {
  // The invocation may be moved away by a command that runs elsewhere.
  const host::Reply reply = invocation.reply;
  const std::string name = invocation.command;
  // An empty handler counts as one that knows no command. When the handler returns true, nothing
  // is sent from here, so the answer is left to the command.
  if (!invoke || !invoke(app, invocation)) {
    reply.send(host::Answer::error(base::Error{base::ErrorKind::NotFound, command_not_found(name)}));
  }
}

std::string command_not_found(std::string_view name) { return fmt::format("Command {} not found", name); }

AnswerHead answer_head(const host::Answer& answer) {
  switch (answer.kind) {
    case host::Answer::Kind::Bytes: return {200, "OK", kBytes, {}, {}};
    case host::Answer::Kind::Json: return {200, "OK", kJson, {}, {}};
    case host::Answer::Kind::Error: break;
  }
  // Every error answer gets status 400, even NotFound; the kind and cause names beside it tell
  // errors apart.
  return {400, "Bad Request", kJson, base::error_kind_name(answer.error_kind), base::cause_name(answer.error_cause)};
}

// Bytes and JSON answers pass through unchanged; an error's text is a bare sentence and has to be
// quoted to match the JSON type that answer_head gives it.
std::string answer_text(host::Answer answer) {
  if (answer.kind == host::Answer::Kind::Error) return json_sentence(answer.text);
  return std::move(answer.text);
}

// Going through the JSON writer escapes quotes, backslashes and line breaks in the sentence, which
// plain quoting would leave broken.
std::string json_sentence(std::string_view sentence) { return base::write_json(nlohmann::json(std::string(sentence))); }

}  // namespace shell
