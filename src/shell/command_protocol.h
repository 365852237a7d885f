#pragma once
// The page's command protocol, one for both shells: how a command request is
// checked and read before any command sees it, the sentences it is refused
// with, and how its one answer goes back. The headless bridge and the window
// differ only in how the bytes travel (HTTP on the loopback interface, or the
// window's own scheme).

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "host/app.h"

namespace shell {

// Commands are posted to this prefix followed by the command's name.
inline constexpr std::string_view kCommandPrefix = "/ipc/";
// Cloud backups travel to and from the page as request bodies.
inline constexpr std::size_t kCommandBodyLimit = 512ull * 1024 * 1024;

inline constexpr std::string_view kWrongToken = "The command bridge token is missing or wrong.";
inline constexpr std::string_view kBodyTooLarge = "The request body is too large.";
// A refused command's answer names the kind of failure here, beside its
// sentence (base::error_kind_name), so that the page tells a save over an
// older copy from any other refusal without reading the words.
inline constexpr std::string_view kErrorKindHeader = "x-lumvaro-error-kind";
// Beside it, the condition outside the program the failure tells of
// (base::cause_name), when it tells of one: a network printer that may have
// printed part of a print, which the page marks on the slip it prints again.
inline constexpr std::string_view kErrorCauseHeader = "x-lumvaro-error-cause";

// A request turned away before any command sees it. Command requests are
// refused in JSON, as their answers are; page files and event streams in
// plain text.
struct Refusal {
  unsigned status = 400;
  std::string_view reason;  // the status line's reason phrase
  std::string sentence;
  bool as_json = false;
  std::string_view allow;  // the Allow header of a 405; empty for none
  // The kind of a command request's 400; none for the other refusals.
  std::optional<base::ErrorKind> kind = std::nullopt;

  std::string_view content_type() const;
  std::string body() const;
  // The value of the kind header; empty for none.
  std::string_view error_kind() const;
};

// A request that cannot be read as it was sent: its kind is input.
Refusal bad_request(std::string sentence, bool as_json = true);
Refusal body_too_large(bool as_json);
Refusal not_found();
// A page file is read with GET or HEAD; nullopt when `method` is one of them.
std::optional<Refusal> check_file_method(std::string_view method);

enum class PayloadKind { Json, Bytes };

// What the head of a command request says, once it is accepted.
struct CommandHead {
  std::string name;
  PayloadKind kind = PayloadKind::Json;
};

// Checks a command request's head in the order its refusals are answered:
// the method (POST), the bridge token (where the shell has one), the body's
// media type (JSON or bytes), then the percent-encoded name.
std::expected<CommandHead, Refusal> read_command_head(std::string_view method, bool token_ok,
                                                      std::string_view content_type, std::string_view encoded_name);

// The payload of a command whose body is JSON text; an empty body is an
// empty object. A body that cannot be read is refused with the sentence the
// caller answers (as a 400) before any command sees it.
base::Result<nlohmann::json> json_payload(std::string_view body);
// The payload of a command request whose body has been read in full.
base::Result<host::Payload> read_payload(PayloadKind kind, host::Bytes body);

// Adds one request header: names in lower case, a repeated header's values
// joined with ", ".
void add_header(host::Headers& headers, std::string_view name, std::string_view value);

// Hands the invocation to the program; a name no command has is answered
// "Command {name} not found".
void invoke_or_not_found(const host::InvokeHandler& invoke, const host::AppHandle& app, host::Invocation& invocation);
std::string command_not_found(std::string_view name);

// The status line, content type and kind header of an answer, and the body
// of a text answer (bytes travel as they are).
struct AnswerHead {
  unsigned status;
  std::string_view reason;
  std::string_view content_type;
  std::string_view error_kind;   // the value of the kind header; empty for none
  std::string_view error_cause;  // the value of the cause header; empty for none
};
AnswerHead answer_head(const host::Answer& answer);
std::string answer_text(host::Answer answer);

// A refused command's sentence as the JSON string the page reads.
std::string json_sentence(std::string_view sentence);

}  // namespace shell
