/*
 * Pins down the status codes, header values and sentences of the command protocol by calling its
 * functions directly, with no socket and no running loop. Tables of cases follow a command through
 * its life: the head is accepted or refused, the body becomes a payload, the handler takes the
 * invocation or leaves it, and an answer or refusal is turned into what the page receives.
 * Expected texts are written out in full, so a changed word or kind name fails here. The tests
 * share no state and can run in any order.
 */
#include "shell/command_protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace shell {
namespace {

// The early rows break several rules at once, so the status tells which check ran first. GET with
// a bad token, a wrong media type and the name %zz gives 405; putting those right one by one moves
// the answer to 401, 415 and 400.
TEST(CommandProtocol, CommandHeadRefusalsComeInOrderWithTheirSentences) {
  struct Case {
    const char* method;
    bool token_ok;
    const char* content_type;
    const char* encoded_name;
    unsigned status;   // 0: accepted
    const char* want;  // the refusal's body, or the accepted name
  } cases[] = {
      {"GET", false, "text/plain", "%zz", 405, R"("Commands are sent with POST.")"},
      {"post", true, "application/json", "x", 405, R"("Commands are sent with POST.")"},
      {"POST", false, "text/plain", "%zz", 401, R"("The command bridge token is missing or wrong.")"},
      {"POST", true, "text/plain", "%zz", 415, R"("Send application/json or application/octet-stream.")"},
      {"POST", true, "", "x", 415, R"("Send application/json or application/octet-stream.")"},
      {"POST", true, "application/json", "%zz", 400, R"("The command name is not valid.")"},
      {"POST", true, "application/json", "save%5Forder", 0, "save_order"},
      {"POST", true, "Application/JSON; charset=utf-8", "a+b", 0, "a+b"},
  };
  for (const auto& c : cases) {
    const auto head = read_command_head(c.method, c.token_ok, c.content_type, c.encoded_name);
    // An accepted row compares the decoded name instead: save%5Forder becomes save_order, while
    // a+b keeps its plus, because the name is not decoded as form data.
    if (c.status == 0) {
      ASSERT_TRUE(head) << c.encoded_name;
      EXPECT_EQ(head->name, c.want);
      continue;
    }
    // Stops the test on an unexpected success, since error() may not be called on an expected that
    // holds a value.
    ASSERT_FALSE(head) << c.method << " " << c.encoded_name;
    EXPECT_EQ(head.error().status, c.status);
    EXPECT_EQ(head.error().content_type(), "application/json");
    // The expected body includes the quotation marks, as a command's refusal is a JSON string and
    // not bare text.
    EXPECT_EQ(head.error().body(), c.want);
    EXPECT_EQ(head.error().allow, c.status == 405 ? "POST" : "");
  }
  EXPECT_EQ(read_command_head("POST", true, "application/octet-stream", "x")->kind, PayloadKind::Bytes);
  EXPECT_EQ(read_command_head("POST", true, "application/json", "x")->kind, PayloadKind::Json);
}

// The nesting row is 129 arrays deep, one level past the 128 that its sentence names, so it fails
// on depth although its brackets match.
TEST(CommandProtocol, PayloadsAreReadOnceAndRefusedWithTheirSentence) {
  auto bytes = [](std::string_view text) { return host::Bytes(text.begin(), text.end()); };
  struct Case {
    PayloadKind kind;
    std::string body;
    std::string want;  // the JSON payload written back, or the refusal
  } cases[] = {
      {PayloadKind::Json, "", "{}"},
      {PayloadKind::Json, R"({"a":[1,2.5,"x"]})", R"({"a":[1,2.5,"x"]})"},
      {PayloadKind::Json, "{", "The request body is not valid JSON."},
      {PayloadKind::Json, std::string(129, '[') + std::string(129, ']'),
       "The request body nests deeper than 128 levels."},
  };
  for (const auto& c : cases) {
    const auto payload = read_payload(c.kind, bytes(c.body));
    // Folds success and failure into one string, so a row that goes the wrong way shows as a text
    // mismatch. The dump has no added spaces, which is why the JSON rows are written without them.
    const std::string got = payload ? std::get<nlohmann::json>(*payload).dump() : payload.error().text;
    EXPECT_EQ(got, c.want) << c.body;
  }
  // Bytes travel as they are, even when they would not be JSON.
  const auto raw = read_payload(PayloadKind::Bytes, bytes("{"));
  // Guards the dereference below: reading the value of a failed result would be undefined.
  ASSERT_TRUE(raw);
  EXPECT_EQ(std::get<host::Bytes>(*raw), bytes("{"));
}

TEST(CommandProtocol, AnswersAndRefusalsAsTheyAreWritten) {
  using base::ErrorKind;
  // Builds an answer from a kind and a sentence without a cause, so the rows that use it also
  // check that the cause header stays empty.
  const auto error = [](ErrorKind kind, std::string sentence) {
    return host::Answer::error(base::Error{kind, std::move(sentence)});
  };
  struct Case {
    host::Answer answer;
    unsigned status;
    std::string content_type, body;
    std::string kind;        // the kind header's value; empty for none
    std::string cause = {};  // the cause header's value; empty for none
  } cases[] = {
      {host::Answer::json_text(R"({"a":1})"), 200, "application/json", R"({"a":1})", ""},
      {host::Answer::null(), 200, "application/json", "null", ""},
      {host::Answer::error("Item \"Tea\" is out"), 400, "application/json", R"("Item \"Tea\" is out")", "refused"},
      // A sentence that carries bytes which are not UTF-8 is still answered.
      {host::Answer::error("bad \xFF byte"), 400, "application/json", "\"bad \xEF\xBF\xBD byte\"", "refused"},
      {host::Answer::raw(host::Bytes{1, 2}), 200, "application/octet-stream", "", ""},
      // Every kind by its name, with the status and the sentence as they were.
      {error(ErrorKind::NotFound, "Order 9 was not found."), 400, "application/json", R"("Order 9 was not found.")",
       "not_found"},
      {error(ErrorKind::Refused, "Order is already paid."), 400, "application/json", R"("Order is already paid.")",
       "refused"},
      {error(ErrorKind::Conflict, "Changed elsewhere."), 400, "application/json", R"("Changed elsewhere.")",
       "conflict"},
      {error(ErrorKind::Database, "disk I/O error"), 400, "application/json", R"("disk I/O error")", "database"},
      {error(ErrorKind::Input, "invalid args `id`"), 400, "application/json", R"("invalid args `id`")", "input"},
      // A cause, where the failure names one, by its name beside the kind.
      {host::Answer::error(
           base::Error{ErrorKind::Refused, "Kitchen printer took the print.", base::Cause::PrinterReset}),
       400, "application/json", R"("Kitchen printer took the print.")", "refused", "printer_reset"},
      {host::Answer::error(base::Error{ErrorKind::Refused, "It stopped.", base::Cause::PrinterTookPart}), 400,
       "application/json", R"("It stopped.")", "refused", "printer_took_part"},
      {host::Answer::error(base::Error{ErrorKind::Database, "disk full", base::Cause::DiskFull}), 400,
       "application/json", R"("disk full")", "database", "disk_full"},
  };
  for (const auto& c : cases) {
    const AnswerHead head = answer_head(c.answer);
    EXPECT_EQ(head.status, c.status) << c.body;
    EXPECT_EQ(head.content_type, c.content_type) << c.body;
    EXPECT_EQ(head.error_kind, c.kind) << c.body;
    EXPECT_EQ(head.error_cause, c.cause) << c.body;
    // A bytes answer has no text form to compare. For the others answer_text takes its argument by
    // value, so the row is copied and stays intact.
    if (c.answer.kind != host::Answer::Kind::Bytes) {
      EXPECT_EQ(answer_text(c.answer), c.body);
    }
  }

  // Only the 400 rows expect a kind; 401, 404, 405 and 413 are told apart by their status alone.
  // The two 413 rows differ just in as_json, which switches both the content type and the quoting
  // of the body.
  struct RefusalCase {
    Refusal refusal;
    unsigned status;
    std::string content_type, body, allow;
    std::string kind;
  } refusals[] = {
      {body_too_large(true), 413, "application/json", R"("The request body is too large.")", "", ""},
      {body_too_large(false), 413, "text/plain; charset=utf-8", "The request body is too large.", "", ""},
      {not_found(), 404, "text/plain; charset=utf-8", "Not found", "", ""},
      {*check_file_method("POST"), 405, "text/plain; charset=utf-8", "Method not allowed", "GET, HEAD", ""},
      {bad_request("The request body is not valid JSON."), 400, "application/json",
       R"("The request body is not valid JSON.")", "", "input"},
      {read_command_head("POST", true, "application/json", "%zz").error(), 400, "application/json",
       R"("The command name is not valid.")", "", "input"},
      {read_command_head("POST", false, "application/json", "x").error(), 401, "application/json",
       R"("The command bridge token is missing or wrong.")", "", ""},
  };
  for (const auto& c : refusals) {
    EXPECT_EQ(c.refusal.status, c.status) << c.body;
    EXPECT_EQ(c.refusal.content_type(), c.content_type) << c.body;
    EXPECT_EQ(c.refusal.body(), c.body);
    EXPECT_EQ(c.refusal.allow, c.allow) << c.body;
    EXPECT_EQ(c.refusal.error_kind(), c.kind) << c.body;
  }
  // An empty optional means the method is allowed, so there is no refusal to inspect.
  EXPECT_FALSE(check_file_method("GET"));
  EXPECT_FALSE(check_file_method("HEAD"));
}

// X-Till and x-till must land in one entry, with the values in the order they were added: 1 and
// then 2 gives "1, 2".
TEST(CommandProtocol, HeadersAreLowerCasedAndRepeatsJoined) {
  host::Headers headers;
  add_header(headers, "X-Till", "1");
  add_header(headers, "x-till", "2");
  add_header(headers, "Accept", "*/*");
  EXPECT_EQ(headers, (host::Headers{{"accept", "*/*"}, {"x-till", "1, 2"}}));
}

// The command name ends in a space, so trimming it anywhere would show: the expected sentence has
// two spaces before "not found".
TEST(CommandProtocol, AnUnknownNameIsAnsweredOnceWithItsExactName) {
  const host::AppHandle app;
  struct Case {
    // The rows cover no handler at all, a handler that declines by returning false, and one that
    // takes the command by returning true.
    host::InvokeHandler invoke;
    std::string want;
  } cases[] = {
      {nullptr, "Command hello  not found"},
      {[](const host::AppHandle&, host::Invocation&) { return false; }, "Command hello  not found"},
      // A command that takes the invocation away answers by itself.
      {[](const host::AppHandle&, host::Invocation& invocation) {
         host::Invocation moved = std::move(invocation);
         moved.reply.send(host::Answer::null());
         return true;
       },
       "null"},
  };
  for (auto& c : cases) {
    std::string got;
    int answers = 0;
    host::Invocation invocation;
    invocation.command = "hello ";
    std::string_view kind;
    // The reply captures the locals by reference, which holds because every row is answered before
    // invoke_or_not_found returns.
    invocation.reply = host::Reply([&](host::Answer answer) {
      got = answer.text;
      kind = answer_head(answer).error_kind;
      ++answers;
    });
    invoke_or_not_found(c.invoke, app, invocation);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(kind, c.want == "null" ? "" : "not_found") << c.want;
    // Catches a second answer as well as a missing one: once a handler has returned true, the
    // not-found sentence must not follow its own answer.
    EXPECT_EQ(answers, 1);
  }
}

}  // namespace
}  // namespace shell
