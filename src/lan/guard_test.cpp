/*
 * Checks the network guard at two levels. The address functions and lan_guard are called directly
 * with a small lambda as the route; then whole requests go through LanService::judge, where a
 * result without a value carries the finished answer in error(). The header comparisons share one
 * expected table, and the judge tests run on a default-built context.
 */
#include "lan/guard.h"

#include <gtest/gtest.h>

#include <boost/beast/core/string.hpp>

#include <cctype>
#include <string>
#include <vector>

#include "host/served_host.h"
#include "lan/routes.h"

namespace lan {
namespace {

namespace beast = boost::beast;
using boost::asio::ip::make_address;

TEST(IsLanIp, AdmitsExactlyTheRestaurantNetworkRanges) {
  struct Case {
    const char* address;
    bool admitted;
  };
  const Case cases[] = {
      {"192.168.1.23", true},
      {"127.0.0.1", true},
      {"10.0.0.1", true},
      {"172.15.255.255", false},
      {"172.16.0.0", true},
      {"172.31.255.255", true},
      {"172.32.0.0", false},
      {"100.63.255.255", false},
      {"100.64.0.0", true},
      {"100.127.255.255", true},
      {"100.128.0.0", false},
      {"169.254.0.1", true},
      {"169.253.0.1", false},
      {"192.169.0.1", false},
      {"11.0.0.1", false},
      {"0.0.0.0", false},
      {"255.255.255.255", false},
      {"224.0.0.1", false},
      {"8.8.8.8", false},
      {"fd12::1", true},
      {"fc00::1", true},
      {"fe80::1", true},
      {"febf::1", true},
      {"fec0::1", false},
      {"::1", true},
      {"::2", false},
      {"::", false},
      {"::ffff:10.1.2.3", true},
      {"::ffff:203.0.113.9", false},
      {"::10.0.0.1", false},
      {"2001:db8::1", false},
      {"ff02::1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_lan_ip(make_address(c.address)), c.admitted) << c.address;
  }
}

TEST(ClientIpText, WritesTheStandardForms) {
  EXPECT_EQ(client_ip_text(make_address("192.168.1.23")), "192.168.1.23");
  // Parsing discards the spelling, so upper case and written-out zeros end in the same text, and
  // so in the same lock-out key.
  EXPECT_EQ(client_ip_text(make_address("FD12:0:0::1")), "fd12::1");
  // The mapped prefix stays in the text, although is_lan_ip judges such an address by its IPv4
  // part.
  EXPECT_EQ(client_ip_text(make_address("::ffff:10.1.2.3")), "::ffff:10.1.2.3");
}

// Keeps the order and the letter case of the names, so comparing the whole list also catches a
// reordered, repeated or extra header.
std::vector<std::pair<std::string, std::string>> header_list(const Response& res) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& field : res)
    out.emplace_back(std::string(ssv(field.name_string())), std::string(ssv(field.value())));
  return out;
}

// The table in guard.cpp is local to that file, so this is a second copy: a changed value or order
// there fails these tests until this one follows.
const std::vector<std::pair<std::string, std::string>> kSecurityHeaders = {
    {"x-content-type-options", "nosniff"},
    {"x-frame-options", "DENY"},
    {"referrer-policy", "no-referrer"},
    {"content-security-policy", "frame-ancestors 'none'; base-uri 'none'; object-src 'none'; form-action 'self'"},
};

TEST(LanGuard, ReplacesTheClientsOwnAddressHeaderAndSetsTheSecurityHeaders) {
  Request request{http::verb::get, "/api/me", 11};
  request.insert("x-client-ip", "10.9.9.9");
  // Field names compare without regard to case, so this is a second value of the same header;
  // insert keeps both, and both must be gone when the route runs.
  request.insert("X-Client-IP", "1.2.3.4");
  std::vector<std::string> seen;
  auto res = lan_guard(make_address("192.168.1.23"), request, [&](Request& admitted) {
    // Walks every field, because a lookup by name would return one match and hide a leftover.
    for (const auto& field : admitted) {
      if (beast::iequals(field.name_string(), "x-client-ip")) seen.emplace_back(ssv(field.value()));
    }
    Response inner = text_response(http::status::ok, "hi");
    inner.insert("x-frame-options", "SAMEORIGIN");  // a route's own value gives way
    return inner;
  });
  EXPECT_EQ(seen, std::vector<std::string>{"192.168.1.23"});
  const std::vector<std::pair<std::string, std::string>> want = {{"Content-Type", "text/plain; charset=utf-8"},
                                                                 kSecurityHeaders[0],
                                                                 kSecurityHeaders[1],
                                                                 kSecurityHeaders[2],
                                                                 kSecurityHeaders[3]};
  // DENY stands in its table position after nosniff, and the route's SAMEORIGIN is gone rather
  // than sent beside it.
  EXPECT_EQ(header_list(res), want);
}

TEST(LanGuard, RefusesOutsidersWithABare403AndRunsNoRoute) {
  Request request{http::verb::get, "/", 11};
  bool ran = false;
  auto res = lan_guard(make_address("203.0.113.9"), request, [&](Request&) {
    ran = true;
    return empty_response(http::status::ok);
  });
  EXPECT_FALSE(ran);
  EXPECT_EQ(res.result(), http::status::forbidden);
  EXPECT_EQ(res.body(), "Lumvaro waiter app is only available on the restaurant network.");
  // The content type alone is expected: an outsider's refusal returns before the security headers
  // are set.
  EXPECT_EQ(header_list(res),
            (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "text/plain; charset=utf-8"}}));
}

// The guard wraps the whole router: its fallback and method answers get the
// headers too, and an outsider gets the same 403 for every path.
TEST(LanGuard, WrapsTheFallbackAndTheMethodCheck) {
  // The lock-out, device and admission pointers are null in this context, so a case added here
  // must be one that is answered without them.
  LanService service(LanContext{});
  struct Case {
    http::verb method;
    const char* target;
    http::status status;
  };
  // The 404 rows are paths the router does not match, "/kds/" with its trailing slash among them;
  // the 405 rows are known paths asked with the wrong method.
  for (const Case& c : {Case{http::verb::get, "/nothing-here", http::status::not_found},
                        Case{http::verb::get, "/kds/", http::status::not_found},
                        Case{http::verb::post, "/api/me", http::status::method_not_allowed},
                        Case{http::verb::get, "/api/kds/3", http::status::method_not_allowed}}) {
    Request request{c.method, c.target, 11};
    // Without an acceptable Host the answer would be misdirected_request, as the next test shows,
    // and the router's own status would not appear.
    request.set(http::field::host, "127.0.0.1:8787");
    auto judged = service.judge(make_address("127.0.0.1"), request);
    // ASSERT rather than EXPECT, since error() is read next and holds an answer only when there is
    // no value.
    ASSERT_FALSE(judged) << c.target;
    const Response& res = judged.error();
    EXPECT_EQ(res.result(), c.status) << c.target;
    EXPECT_EQ(res.body(), "") << c.target;
    for (const auto& [name, value] : kSecurityHeaders) EXPECT_EQ(ssv(res[bsv(name)]), value) << c.target;

    // A fresh request, because the guard writes x-client-ip into the one it admits.
    Request outside{c.method, c.target, 11};
    outside.set(http::field::host, "127.0.0.1:8787");
    auto refused = service.judge(make_address("8.8.8.8"), outside);
    ASSERT_FALSE(refused) << c.target;
    EXPECT_EQ(refused.error().result(), http::status::forbidden) << c.target;
    EXPECT_EQ(refused.error().count("x-frame-options"), 0u) << c.target;
  }
}

// Phones come by the counter PC's address; a web page elsewhere could reach
// the service through a name of its own that resolves to the counter PC. Only
// an IP address, localhost and this machine's own name are served; any other
// name is told where the waiter app is.
TEST(LanGuard, ServesOnlyAHostThatNamesThisMachine) {
  LanService service(LanContext{});
  // at() throws if the list has fewer than two names, so the test fails there instead of reading
  // past the end.
  std::string own = host::own_host_names().at(1);
  std::string own_upper = own;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& ch : own_upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  struct Case {
    std::vector<std::string> hosts;  // the Host fields sent, in order
    bool served;
  };
  // Besides foreign names, the refused rows cover near misses: an address or own name used as the
  // start of a longer name, a trailing dot, IPv6 without brackets, a port above 65535, and user or
  // path text around an address. The last two rows send no Host at all and two Hosts, where a good
  // first one does not rescue the second. For the ".local" row, a name without a dot is used
  // whole, since substr with npos takes everything.
  const Case cases[] = {
      {{"192.168.1.23:8787"}, true},
      {{"127.0.0.1"}, true},
      {{"[::1]:8787"}, true},
      {{"[fe80::1]"}, true},
      {{"localhost:8787"}, true},
      {{"LocalHost"}, true},
      {{own}, true},
      {{own_upper + ":8787"}, true},
      {{own.substr(0, own.find('.')) + ".local:8787"}, true},
      {{"lumvaro.example"}, false},
      {{"lumvaro.example:8787"}, false},
      {{"192.168.1.23.nip.io:8787"}, false},
      {{own + ".lumvaro.example"}, false},
      {{"localhost.:8787"}, false},
      {{"::1"}, false},
      {{"127.0.0.1:99999"}, false},
      {{"user@127.0.0.1"}, false},
      {{"127.0.0.1/api"}, false},
      {{""}, false},
      {{}, false},
      {{"127.0.0.1", "lumvaro.example"}, false},
  };
  for (const auto& c : cases) {
    const std::string shown = c.hosts.empty() ? "(none)" : c.hosts.front();
    Request request{http::verb::get, "/manifest.webmanifest", 11};
    // insert keeps repeated fields; set would leave just the last and lose the two-Host case.
    for (const auto& host : c.hosts) request.insert(http::field::host, host);
    // The peer is inside the network, so a refusal here comes from the Host and not from the
    // address.
    auto judged = service.judge(make_address("192.168.1.50"), request);
    EXPECT_EQ(judged.has_value(), c.served) << shown;
    if (!judged) {
      EXPECT_EQ(judged.error().result(), http::status::misdirected_request) << shown;
      EXPECT_EQ(judged.error().body(), "Open the waiter app by the counter PC's address.") << shown;
      // This peer was admitted, so its refusal must carry the security headers, unlike the bare
      // 403.
      for (const auto& [name, value] : kSecurityHeaders) EXPECT_EQ(ssv(judged.error()[bsv(name)]), value) << shown;
    }
  }
}

}  // namespace
}  // namespace lan
