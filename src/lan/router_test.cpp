/*
 * Exercises the router, the path-id reader and the JSON body reader on requests built in memory,
 * with no socket involved. Most tests walk a table of inputs and expected answers, and stream the
 * input into the failure message so that the failing row can be told apart. The refusal texts are
 * compared as well as the statuses, so a change of wording in the readers shows up here.
 */
#include "lan/router.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lan/kitchen_routes.h"
#include "lan/request_read.h"

namespace lan {
namespace {

// A small table with an id at the end of a path, an id in the middle, a path with no id, and one
// route open to anyone. The handlers answer with the id or a fixed word, so the body shows which
// route ran and what id it was given.
Router sample_router() {
  Router router;
  router.add(http::verb::get, "/api/order/{id}", Router::Serves::Staff, [](const RouteCall& call) {
    auto res = body_response("application/json", fmt::format("{{\"id\":{}}}", call.ids.at(0)));
    res.set(http::field::cache_control, "no-store");
    return res;
  });
  router.add(http::verb::post, "/api/order/{id}/kot", Router::Serves::Staff, [](const RouteCall& call) {
    return text_response(http::status::ok, fmt::format("kot {}", call.ids.at(0)));
  });
  router.add(http::verb::post, "/api/order", Router::Serves::Staff,
             [](const RouteCall&) { return text_response(http::status::ok, "save"); });
  router.add(http::verb::get, "/kds", Router::Serves::Anyone,
             [](const RouteCall&) { return text_response(http::status::ok, "page"); });
  return router;
}

// A request's route and its answer, the router's own answer included.
Response dispatch(const Router& router, const Request& request) {
  // find and run are chained with no guard or PIN check between them. The null user is enough
  // because the sample handlers do not look at it, even on routes marked Staff.
  auto found = router.find(request);
  if (!found) return std::move(found).error();
  return router.run(*found, request, nullptr);
}

// The route is found from the method and target alone, with its ids read;
// whether it serves staff comes with it.
TEST(Router, MatchesExactPathsMethodsAndIdSegments) {
  const Router router = sample_router();
  struct Case {
    http::verb method;
    const char* target;
    http::status status;
    const char* body;
    const char* allow;
    // Compared only when a route is found, so rows that expect a refusal can leave the default.
    bool for_staff = true;
  };
  // The 404 rows each miss for their own reason. `/api/order/` has the three segments of
  // `/api/order/{id}`, but an empty segment does not fill `{id}`. `/api/order/5/` has four, like
  // the `kot` route, but its last one is empty. `/api/order//kot` leaves the id empty, and
  // `/API/order/5` differs in case. In the 405 rows, the Allow text lists the methods of the
  // routes whose pattern fits, with GET standing for `GET,HEAD`.
  const Case cases[] = {
      {http::verb::get, "/api/order/42", http::status::ok, "{\"id\":42}", ""},
      {http::verb::get, "/api/order/42?x=1", http::status::ok, "{\"id\":42}", ""},
      {http::verb::get, "/api/order/%2B7", http::status::ok, "{\"id\":7}", ""},
      {http::verb::get, "/api/order/abc", http::status::bad_request, "Invalid URL: Cannot parse `abc` to a `i64`", ""},
      {http::verb::post, "/api/order/7/kot", http::status::ok, "kot 7", ""},
      {http::verb::post, "/api/order", http::status::ok, "save", ""},
      {http::verb::get, "/kds", http::status::ok, "page", "", false},
      {http::verb::get, "/api/order/", http::status::not_found, "", ""},
      {http::verb::get, "/api/order/5/", http::status::not_found, "", ""},
      {http::verb::get, "/api/order//kot", http::status::not_found, "", ""},
      {http::verb::get, "/API/order/5", http::status::not_found, "", ""},
      {http::verb::get, "/api/order", http::status::method_not_allowed, "", "POST"},
      {http::verb::put, "/api/order/5", http::status::method_not_allowed, "", "GET,HEAD"},
      {http::verb::put, "/api/order/abc", http::status::method_not_allowed, "", "GET,HEAD"},
      {http::verb::delete_, "/api/order/5/kot", http::status::method_not_allowed, "", "POST"},
      {http::verb::head, "/api/order", http::status::method_not_allowed, "", "POST"},
  };
  for (const auto& c : cases) {
    // 11 is Beast's number for HTTP/1.1.
    Request request{c.method, c.target, 11};
    // find is called here as well as inside dispatch, because dispatch gives back only the answer
    // and not whether the route serves staff.
    auto found = router.find(request);
    if (found) {
      EXPECT_EQ(found->for_staff(), c.for_staff) << c.target;
    }
    auto res = dispatch(router, request);
    EXPECT_EQ(res.result(), c.status) << c.target;
    EXPECT_EQ(res.body(), c.body) << c.target;
    EXPECT_EQ(ssv(res[http::field::allow]), c.allow) << c.target;
  }
}

TEST(Router, AnswersHeadWithTheGetHeadersAndNoBody) {
  const Router router = sample_router();
  Request request{http::verb::head, "/api/order/42", 11};
  auto res = dispatch(router, request);
  EXPECT_EQ(res.result(), http::status::ok);
  EXPECT_EQ(res.body(), "");
  // Nine is the length of `{"id":42}`, the body GET would send, although the body here is empty.
  EXPECT_EQ(ssv(res[http::field::content_length]), "9");
  EXPECT_EQ(ssv(res[http::field::content_type]), "application/json");
  EXPECT_EQ(ssv(res[http::field::cache_control]), "no-store");
}

TEST(PathId, ReadsASigned64BitIntegerOrRefusesTheUrl) {
  struct Case {
    const char* segment;
    std::optional<std::int64_t> id;
    const char* refusal;
  };
  // The two long numbers stand on either side of the limit: the largest signed 64-bit value reads,
  // and one more is refused as out of range. `%35` is the digit 5 in encoded form. A refusal
  // quotes the decoded text, so `%20` shows as a space, while `%ff` decodes to a byte that is not
  // UTF-8 and is not quoted at all.
  const Case cases[] = {
      {"5", 5, ""},
      {"-3", -3, ""},
      {"+7", 7, ""},
      {"%35", 5, ""},
      {"9223372036854775807", INT64_MAX, ""},
      {"abc", std::nullopt, "Invalid URL: Cannot parse `abc` to a `i64`"},
      {"9223372036854775808", std::nullopt, "Invalid URL: Cannot parse `9223372036854775808` to a `i64`"},
      {"1.0", std::nullopt, "Invalid URL: Cannot parse `1.0` to a `i64`"},
      {"+", std::nullopt, "Invalid URL: Cannot parse `+` to a `i64`"},
      {"%20", std::nullopt, "Invalid URL: Cannot parse ` ` to a `i64`"},
      {"%ff", std::nullopt, "Invalid URL: Invalid UTF-8 in `id`"},
  };
  for (const auto& c : cases) {
    auto id = read_path_id(c.segment);
    if (c.id) {
      // ASSERT ends the test before the next line dereferences an empty result. The streamed
      // id.error() is evaluated only when the assertion fails, which is when there is an error to
      // read.
      ASSERT_TRUE(id) << c.segment << ": " << id.error().body();
      EXPECT_EQ(*id, *c.id);
    } else {
      ASSERT_FALSE(id) << c.segment;
      EXPECT_EQ(id.error().result(), http::status::bad_request);
      EXPECT_EQ(id.error().body(), c.refusal);
      EXPECT_EQ(ssv(id.error()[http::field::content_type]), "text/plain; charset=utf-8");
    }
  }
}

TEST(JsonContentType, AcceptsJsonAndJsonSuffixedTypes) {
  // Letter case, surrounding spaces and parameters make no difference to the verdict.
  for (const char* yes : {"application/json", "application/json; charset=utf-8", "Application/JSON",
                          "application/vnd.lumvaro+json", " application/json "}) {
    EXPECT_TRUE(is_json_content_type(yes)) << yes;
  }
  // Each of these fails at a different point: `json` has no slash, `text/json` has the wrong type
  // before it, `application/jsonx` only begins like the right subtype, and `application/+json` has
  // nothing before the suffix.
  for (const char* no : {"", "text/plain", "application/jsonx", "application/+json", "text/json", "json"}) {
    EXPECT_FALSE(is_json_content_type(no)) << no;
  }
}

TEST(JsonBody, ReadsTheStatusBodyAsObjectOrArray) {
  // The record also reads from an array, by position, and an unknown key such as `extra` is
  // ignored rather than refused.
  for (const char* text : {R"({"status":"ready","extra":1})", R"(["ready"])"}) {
    Request request{http::verb::post, "/api/kds/1", 11};
    request.set(http::field::content_type, "application/json");
    request.body() = text;
    auto body = read_json_body<StatusBody>(RouteCall{request, {}});
    ASSERT_TRUE(body) << text << ": " << body.error().body();
    EXPECT_EQ(body->status, "ready");
  }
}

// The framework's refusals come in a fixed order: the content type, the
// syntax, then the record's fit.
TEST(JsonBody, RefusesInTheFrameworksOrder) {
  struct Case {
    const char* content_type;
    const char* body;
    http::status status;
    const char* begins;
  };
  // Deep nesting must end in a refusal, not in exhausted stack: the expected text places the fault
  // at column 129, the 129th opening bracket. The string is declared before the table because a
  // row keeps a pointer to its characters.
  const std::string deep = std::string(20'000, '[') + std::string(20'000, ']');
  // The first row is wrong twice, with no content type and a body that is not JSON, and must get
  // the 415. A repeated key is valid syntax, so it gets 422 and not 400. In the nested row the
  // inner `a` repeats before the second `x` is reached, so `a` is named.
  const Case cases[] = {
      {nullptr, "not json", http::status::unsupported_media_type,
       "Expected request with `Content-Type: application/json`"},
      {"text/plain", "{}", http::status::unsupported_media_type, "Expected request"},
      {"application/json", "{\"status\":", http::status::bad_request, "Failed to parse the request body as JSON: "},
      {"application/json", "", http::status::bad_request, "Failed to parse the request body as JSON: "},
      {"application/json", "{} x", http::status::bad_request, "Failed to parse the request body as JSON: "},
      {"application/json", deep.c_str(), http::status::bad_request,
       "Failed to parse the request body as JSON: recursion limit exceeded at line 1 column 129"},
      {"application/json", "{}", http::status::unprocessable_entity,
       "Failed to deserialize the JSON body into the target type: missing field `status`"},
      {"application/json", "{\"status\":\"new\",\"status\":\"ready\"}", http::status::unprocessable_entity,
       "Failed to deserialize the JSON body into the target type: duplicate field `status`"},
      // The first repeat in the body is named, however deep it stands.
      {"application/json", "{\"x\":[{\"a\":1,\"a\":2}],\"x\":1}", http::status::unprocessable_entity,
       "Failed to deserialize the JSON body into the target type: duplicate field `a`"},
      {"application/json", "{\"status\":5}", http::status::unprocessable_entity,
       "Failed to deserialize the JSON body into the target type: "},
      {"application/json", "\"ready\"", http::status::unprocessable_entity,
       "Failed to deserialize the JSON body into the target type: "},
  };
  for (const auto& c : cases) {
    Request request{http::verb::post, "/api/kds/1", 11};
    // A null content type leaves the header out altogether, which is a different case from a wrong
    // value.
    if (c.content_type) request.set(http::field::content_type, c.content_type);
    request.body() = c.body;
    auto body = read_json_body<StatusBody>(RouteCall{request, {}});
    ASSERT_FALSE(body) << c.body;
    const Response& refusal = body.error();
    EXPECT_EQ(refusal.result(), c.status) << c.body;
    // Only the beginning is compared, so rows that stop at the fixed prefix leave the rest of the
    // message free to change.
    EXPECT_TRUE(refusal.body().starts_with(c.begins)) << c.body << " -> " << refusal.body();
  }
}

}  // namespace
}  // namespace lan
