/*
 * Runs the updater end to end against a real HTTP server on the loopback address, with real
 * signatures and shell scripts standing in for the program. UpdaterFlow sets up the folder, keys,
 * signed release and routes, and each test then changes one of them before it calls check(),
 * download() and install(). The server answers on its own thread, one connection at a time, and
 * shares its routes and recorded requests with the test under a mutex. Further tests cover
 * addresses and answers without a server, and the last ones drive the same flow through the
 * plugin's commands.
 */
#include "shell/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/asio.hpp>
#include <boost/beast.hpp>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <map>
#include <thread>

#include "minisign_tool.h"
#include "shell/update_signature.h"
#include "shell/updater_plugin.h"
#include "temp_dir.h"

namespace shell {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;

// A plain-HTTP update server on the loopback address: answers each path with
// its body, and remembers the requests it was sent.
class LoopbackServer {
 public:
  struct Seen {
    std::string target;
    std::map<std::string, std::string> headers;
  };

  // Port 0 lets the system pick a free port, so parallel runs do not collide; base() reports the
  // one chosen.
  LoopbackServer() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    // Started in the body, when all members exist. In the initializer list it would run before the
    // mutex and routes declared after it.
    thread_ = std::thread([this] { serve(); });
  }
  // The order matters: a held answer must be let go first or the thread would never get back to
  // its loop, and stopping_ must be set before the last connection wakes accept().
  ~LoopbackServer() {
    release();
    stopping_ = true;
    // Wake the blocking accept with one last connection.
    boost::system::error_code ec;
    tcp::socket poke(io_);
    poke.connect(acceptor_.local_endpoint(), ec);
    thread_.join();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }
  // `chunked` sends the body without announcing its length.
  void answer(const std::string& path, unsigned status, std::string body, bool chunked = false) {
    std::lock_guard lock(mutex_);
    routes_[path] = {status, std::move(body), chunked};
  }
  // Answers to `path` wait until release().
  void hold(const std::string& path) {
    std::lock_guard lock(mutex_);
    held_ = path;
  }
  // Also called by the destructor, so a test that fails while a path is held still ends.
  void release() {
    std::lock_guard lock(mutex_);
    held_.clear();
    changed_.notify_all();
  }
  // Counts requests as they arrive, held ones included, so a test can wait until a download is
  // really under way.
  void wait_for_requests(std::size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return seen_.size() >= n; });
  }
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  // Handles one connection fully before the next, so while a path is held, no other request is
  // answered.
  void serve() {
    while (!stopping_) {
      tcp::socket socket(io_);
      boost::system::error_code ec;
      acceptor_.accept(socket, ec);
      // Goes back to the loop condition, which ends the thread once stopping_ is set.
      if (ec || stopping_) continue;
      boost::beast::flat_buffer buffer;
      http::request<http::string_body> request;
      http::read(socket, buffer, request, ec);
      if (ec) continue;
      Seen seen{std::string(request.target()), {}};
      for (const auto& field : request) seen.headers[std::string(field.name_string())] = std::string(field.value());
      // A path without a route gets this 404.
      Route route{404, "", false};
      {
        std::unique_lock lock(mutex_);
        // Recorded and announced before the wait below; wait_for_requests() would otherwise hang
        // on a held path.
        seen_.push_back(seen);
        changed_.notify_all();
        changed_.wait(lock, [&] { return held_ != seen.target; });
        // Looked up after the wait and copied, so the answer is the route as it stands on release
        // and is sent without the lock.
        if (auto it = routes_.find(seen.target); it != routes_.end()) route = it->second;
      }
      // 11 is Beast's notation for HTTP/1.1, which chunked bodies need.
      http::response<http::string_body> response{static_cast<http::status>(route.status), 11};
      response.body() = route.body;
      // Chunked responses carry no Content-Length, while prepare_payload() sets one. The two
      // branches exercise the two ways the updater enforces its size limit.
      if (route.chunked)
        response.chunked(true);
      else
        response.prepare_payload();
      http::write(socket, response, ec);
    }
  }

  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
  std::atomic<bool> stopping_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  struct Route {
    unsigned status;
    std::string body;
    bool chunked;
  };
  std::map<std::string, Route> routes_;
  // The one path whose answers wait; empty when nothing is held.
  std::string held_;
  std::vector<Seen> seen_;
};

// Real scripts that print their version, so running the file shows which one is in place. Both are
// 29 bytes long.
constexpr const char* kOldProgram = "#!/bin/sh\necho lumvaro 1.3.6\n";
constexpr const char* kNewProgram = "#!/bin/sh\necho lumvaro 1.3.7\n";

// Runs the file through the shell and returns what it printed; the quotes allow for spaces in the
// path.
std::string run(const std::filesystem::path& program) {
  std::string output;
  if (FILE* pipe = ::popen(("'" + program.string() + "'").c_str(), "r")) {
    char buffer[256];
    while (auto n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
  }
  return output;
}

// Lists downloads left in a folder, so tests can tell that a failure or an install cleaned up.
std::vector<std::string> temporary_files(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // Repeats the prefix that updater.cpp keeps to itself. If the two drift apart, the checks for
    // an empty list pass without testing anything.
    if (entry.path().filename().string().starts_with(".lumvaro-update-")) names.push_back(entry.path().filename());
  }
  return names;
}

// A folder holding the running program (a tiny script), a vendor key pair
// and a signed new version of the script served by the loopback server.
class UpdaterFlow : public ::testing::Test {
 protected:
  // The signature has to exist before offer_version() runs, because the answer embeds it.
  void SetUp() override {
    std::filesystem::create_directories(dir / "app");
    std::filesystem::create_directories(dir / "vendor");
    program = dir / "app" / "lumvaro";
    std::ofstream(program, std::ios::binary) << kOldProgram;
    std::filesystem::permissions(program, std::filesystem::perms(0755));
    ASSERT_TRUE(testing_support::minisign_generate(dir / "vendor", "vendor", vendor))
        << "the minisign tool is missing: run scripts/install-deps";
    const auto release = dir / "vendor" / "lumvaro-1.3.7";
    std::ofstream(release, std::ios::binary) << kNewProgram;
    // The last argument becomes the signed comment, which must name the version on offer for the
    // updater to accept the file.
    signature = testing_support::base64(testing_support::minisign_sign(vendor, release, "lumvaro 1.3.7"));
    ASSERT_FALSE(signature.empty());
    server.answer("/files/lumvaro-1.3.7", 200, kNewProgram);
    offer_version("1.3.7", "/files/lumvaro-1.3.7");
  }

  // Uses the signature member as it is now, so a test that changes the signature must call this
  // afterwards. Version and file are separate, which lets a test offer one build under another's
  // number.
  void offer_version(const std::string& version, const std::string& file) {
    // Lists both 64-bit architectures so the tests run on either. "rule" and "must_update" are
    // unknown to the updater and show that the raw answer is passed on.
    const nlohmann::json answer = {{"version", version},
                                   {"notes", "Faster bills"},
                                   {"pub_date", "2026-12-01T00:00:00Z"},
                                   {"rule", "required"},
                                   {"must_update", false},
                                   {"platforms",
                                    {{"linux-x86_64", {{"url", server.base() + file}, {"signature", signature}}},
                                     {"linux-aarch64", {{"url", server.base() + file}, {"signature", signature}}}}}};
    // The path ends in the running version, 1.3.6, because that is what the endpoint's placeholder
    // is filled with, whatever version is offered.
    server.answer("/update/linux/" + config().arch + "/1.3.6", 200, answer.dump());
  }

  // Starts from the build's own configuration to keep its real arch, then replaces whatever ties
  // it to a real server, key or program.
  UpdaterConfig config() const {
    UpdaterConfig c = build_updater_config();
    c.endpoint = server.base() + "/update/{target}/{arch}/{current_version}";
    c.public_key = vendor.public_base64();
    c.current_version = "1.3.6";
    c.program = program;
    c.allow_loopback_http = true;
    return c;
  }

  testing_support::TempDir dir;
  LoopbackServer server;
  testing_support::MinisignPair vendor;
  std::filesystem::path program;
  std::string signature;
};

TEST_F(UpdaterFlow, ChecksDownloadsVerifiesAndPutsTheNewProgramInPlace) {
  Updater updater(config());
  const std::vector<std::pair<std::string, std::string>> headers = {{"x-lumvaro-key", "acct-secret-42"}};
  auto offer = updater.check(headers, std::chrono::milliseconds(5000));
  ASSERT_TRUE(offer) << offer.error();
  ASSERT_TRUE(offer->has_value());
  EXPECT_EQ((*offer)->version, "1.3.7");
  EXPECT_EQ((*offer)->notes, "Faster bills");
  EXPECT_EQ((*offer)->raw.at("rule"), "required");
  // Request 0 is the check, the only one made so far.
  EXPECT_EQ(server.seen().at(0).headers.at("x-lumvaro-key"), "acct-secret-42");

  std::optional<std::uint64_t> total;
  std::uint64_t received = 0;
  auto file = updater.download(**offer, [&](const DownloadEvent& e) {
    if (e.kind == DownloadEvent::Kind::Started)
      total = e.content_length;
    else
      received += e.chunk_length;
  });
  ASSERT_TRUE(file) << file.error();
  // The plain route announces its length, so the Started event must carry the full size, and the
  // chunks must add up to it.
  EXPECT_EQ(total, std::string(kNewProgram).size());
  EXPECT_EQ(received, std::string(kNewProgram).size());
  struct stat downloaded {};
  ASSERT_EQ(::stat(file->c_str(), &downloaded), 0);
  EXPECT_EQ(downloaded.st_mode & 0777, 0600u) << "a download must not be executable before it is installed";
  // Downloading alone must leave the running program as it was.
  EXPECT_EQ(run(program), "lumvaro 1.3.6\n");

  auto installed = updater.install(**offer, *file);
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(run(program), "lumvaro 1.3.7\n");
  struct stat after {};
  ASSERT_EQ(::stat(program.c_str(), &after), 0);
  // The mode set in SetUp() has moved over to the new file, which arrived as 0600.
  EXPECT_EQ(after.st_mode & 07777, 0755u);
  EXPECT_TRUE(temporary_files(dir / "app").empty());
}

TEST_F(UpdaterFlow, AFileThatDoesNotMatchItsSignatureIsThrownAwayAndNeverInstalled) {
  // Same address, other bytes: the offer still carries the signature of the real release, so only
  // the hash can give the swap away.
  server.answer("/files/lumvaro-1.3.7", 200, "#!/bin/sh\necho something else\n");
  Updater updater(config());
  auto offer = updater.check({}, std::chrono::milliseconds(5000));
  ASSERT_TRUE(offer && offer->has_value());
  // The empty callback also shows that progress reports are optional.
  auto file = updater.download(**offer, {});
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().text, kBadSignature);
  EXPECT_TRUE(temporary_files(dir / "app").empty());
  EXPECT_EQ(run(program), "lumvaro 1.3.6\n");
}

// The version comes from the unsigned description: a validly signed older
// build offered as a newer version is refused by its signed comment.
TEST_F(UpdaterFlow, AnOlderBuildOfferedAsNewerIsRefused) {
  const auto old_release = dir / "vendor" / "lumvaro-1.3.5";
  std::ofstream(old_release, std::ios::binary) << kOldProgram;
  // Signed with the right key and matching the bytes, so the signature holds and the comment
  // "lumvaro 1.3.5" is the only thing against it.
  signature = testing_support::base64(testing_support::minisign_sign(vendor, old_release, "lumvaro 1.3.5"));
  ASSERT_FALSE(signature.empty());
  server.answer("/files/lumvaro-1.3.5", 200, kOldProgram);
  offer_version("1.3.7", "/files/lumvaro-1.3.5");
  Updater updater(config());
  auto offer = updater.check({}, std::chrono::milliseconds(5000));
  ASSERT_TRUE(offer && offer->has_value());
  auto file = updater.download(**offer, {});
  ASSERT_FALSE(file);
  // The error differs from kBadSignature, which proves that the version comparison made the
  // refusal.
  EXPECT_EQ(file.error().text, kOtherVersion);
  EXPECT_TRUE(temporary_files(dir / "app").empty());
}

// Past the limit a download is cut off, whether the server announced its
// length or streams without one.
TEST_F(UpdaterFlow, ADownloadPastTheLimitIsCutOff) {
  for (bool chunked : {false, true}) {
    // One byte over the limit set below: 1048577 against 1048576. With a length, libcurl refuses
    // it up front; chunked, the sink has to cut it off.
    server.answer("/files/lumvaro-1.3.7", 200, std::string((1 << 20) + 1, 'x'), chunked);
    auto c = config();
    c.max_download_bytes = 1 << 20;
    Updater updater(c);
    auto offer = updater.check({}, std::chrono::milliseconds(5000));
    ASSERT_TRUE(offer && offer->has_value());
    auto file = updater.download(**offer, {});
    ASSERT_FALSE(file) << "chunked=" << chunked;
    EXPECT_EQ(file.error().text, "The update is larger than 1 MiB: it was not downloaded.") << "chunked=" << chunked;
    EXPECT_TRUE(temporary_files(dir / "app").empty());
  }
  // Within the limit the same file comes through.
  server.answer("/files/lumvaro-1.3.7", 200, kNewProgram, true);
  Updater updater(config());
  auto offer = updater.check({}, std::chrono::milliseconds(5000));
  ASSERT_TRUE(offer && offer->has_value());
  auto file = updater.download(**offer, {});
  EXPECT_TRUE(file) << file.error();
}

TEST_F(UpdaterFlow, InstallVerifiesTheFileAgain) {
  Updater updater(config());
  auto offer = updater.check({}, std::chrono::milliseconds(5000));
  ASSERT_TRUE(offer && offer->has_value());
  auto file = updater.download(**offer, {});
  ASSERT_TRUE(file) << file.error();
  // Changes the content but keeps name and folder, so the file passes the location test and only
  // the second verification can refuse it.
  std::ofstream(*file, std::ios::binary | std::ios::app) << "echo and more\n";
  auto installed = updater.install(**offer, *file);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().text, kBadSignature);
  EXPECT_EQ(run(program), "lumvaro 1.3.6\n");
  // Only a file the updater itself downloaded beside the program is taken.
  EXPECT_FALSE(updater.install(**offer, dir / "vendor" / "lumvaro-1.3.7"));
}

TEST_F(UpdaterFlow, AnOfferNotNewerThanOursIsNoUpdate) {
  // An equal version, two older ones and a pre-release of our own, which semantic versioning ranks
  // below the release.
  for (const char* version : {"1.3.6", "1.3.5", "1.2.10", "1.3.6-rc.1"}) {
    offer_version(version, "/files/lumvaro-1.3.7");
    Updater updater(config());
    auto offer = updater.check({}, std::chrono::milliseconds(5000));
    ASSERT_TRUE(offer) << offer.error();
    EXPECT_FALSE(offer->has_value()) << version;
  }
  // As text "1.3.10" sorts before "1.3.6"; it must count as newer because the parts are compared
  // as numbers.
  offer_version("1.3.10", "/files/lumvaro-1.3.7");
  auto newer = Updater(config()).check({}, std::chrono::milliseconds(5000));
  ASSERT_TRUE(newer && newer->has_value());
  EXPECT_EQ((*newer)->version, "1.3.10");
}

// One download at a time; a version already downloaded is not fetched again.
TEST_F(UpdaterFlow, NeverDownloadsTheSameUpdateTwice) {
  Updater updater(config());
  auto offer = updater.check({}, std::chrono::milliseconds(5000));
  ASSERT_TRUE(offer && offer->has_value());
  // Keeps the first download waiting inside its transfer, so the second call is certain to meet
  // it.
  server.hold("/files/lumvaro-1.3.7");
  // Starts out as a failure, so the test cannot pass if the thread never stores a result.
  base::Result<std::filesystem::path> first = base::fail("not run");
  std::thread downloading([&] { first = updater.download(**offer, {}); });
  // The check was request one; request two means the download has set its flag and reached the
  // server.
  server.wait_for_requests(2);
  // Must return while the path is still held. If it waited for the first download, the test would
  // hang here, before release().
  auto second = updater.download(**offer, {});
  server.release();
  downloading.join();
  ASSERT_TRUE(first) << first.error();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text, kAlreadyDownloading);

  auto again = updater.download(**offer, {});
  ASSERT_TRUE(again) << again.error();
  // The same path and an unchanged request count show that the finished file was reused.
  EXPECT_EQ(*again, *first);
  EXPECT_EQ(server.seen().size(), 2u) << "one check and one download";
}

TEST_F(UpdaterFlow, AProgramInAFolderNobodyMayWriteToIsLeftToThePackageManager) {
  auto c = config();
  // The kernel's own folder: nobody, not even root, may create a file in it.
  c.program = "/sys/lumvaro";
  Updater updater(c);
  // The check succeeds because it does not look at the folder; only the download needs to write
  // there.
  auto offer = updater.check({}, std::chrono::milliseconds(5000));
  ASSERT_TRUE(offer && offer->has_value());
  auto file = updater.download(**offer, {});
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().text, kSystemManaged);
}

// The account key goes in its header and nowhere else: not into any failure.
TEST_F(UpdaterFlow, FailuresNeverCarryTheAccountKey) {
  const std::vector<std::pair<std::string, std::string>> headers = {{"x-lumvaro-key", "acct-secret-42"}};
  // The server echoes the key in its error page, so the test also catches a message that quotes
  // the response body.
  server.answer("/update/linux/" + config().arch + "/1.3.6", 500, "acct-secret-42");
  auto failed = Updater(config()).check(headers, std::chrono::milliseconds(5000));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text.find("acct-secret"), std::string::npos) << failed.error();

  auto c = config();
  // Nothing is expected to listen on port 1, so this takes the connection-failure path instead of
  // the status path.
  c.endpoint = "http://127.0.0.1:1/update/{target}/{arch}/{current_version}";
  auto unreachable = Updater(c).check(headers, std::chrono::milliseconds(5000));
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.error().text.find("acct-secret"), std::string::npos) << unreachable.error();

  // The line break would add a second header, so the check has to refuse before it sends anything.
  auto injected = Updater(config()).check({{"x-lumvaro-key", "a\r\nx-other: b"}}, std::chrono::milliseconds(5000));
  EXPECT_FALSE(injected);
}

TEST(UpdaterConfig, ABuildWithoutEndpointOrKeyHasNoUpdates) {
  auto c = build_updater_config();
  // A missing endpoint alone is enough to turn updates off, whatever key the build carries.
  c.endpoint.clear();
  auto answer = Updater(c).check({}, std::chrono::milliseconds(100));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().text, kNoUpdates);
}

TEST(UpdaterConfig, OnlyHttpsOrTheLoopbackAddressInTests) {
  struct Case {
    const char* url;
    bool loopback_allowed;
    bool accepted;
  };
  // The pairs differ in one point each: the same address with loopback allowed or not, and hosts
  // that merely begin with a loopback name, which must be refused even when it is allowed.
  const Case cases[] = {
      {"https://updates.example.com/update/linux", false, true},
      {"http://updates.example.com/update/linux", false, false},
      {"http://updates.example.com/update/linux", true, false},
      {"http://127.0.0.1:8080/update", false, false},
      {"http://127.0.0.1:8080/update", true, true},
      {"http://localhost/update", true, true},
      {"http://[::1]:9/update", true, true},
      {"http://127.0.0.1.example.com/update", true, false},
      {"http://localhost@example.com/update", true, false},
      {"ftp://updates.example.com/x", true, false},
      {"https://", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<bool>(check_update_address(c.url, c.loopback_allowed)), c.accepted) << c.url;
  }
}

TEST(UpdaterConfig, FillsTheEndpointTemplate) {
  // target is not set, so the "linux" in the result comes from the structure's default.
  UpdaterConfig c;
  c.endpoint = "https://u.example.com/update/{target}/{arch}/{current_version}";
  c.arch = "x86_64";
  c.current_version = "1.3.6";
  EXPECT_EQ(fill_endpoint(c), "https://u.example.com/update/linux/x86_64/1.3.6");
}

TEST(UpdateAnswer, RefusesAnswersThatAreNotADescription) {
  UpdaterConfig c;
  c.current_version = "1.3.6";
  c.arch = "x86_64";
  // An array nested 200 levels deep: valid JSON in form, but not an object, so it has to be
  // refused one way or another.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  // The third body has a newer version but no download; the fourth has a download but a version
  // that does not parse.
  for (const std::string& body : {std::string("not json"), deep, std::string(R"({"version":"1.4.0"})"),
                                  std::string(R"({"version":"soon","url":"https://x","signature":"s"})")}) {
    EXPECT_FALSE(read_update_answer(body, c)) << body.substr(0, 40);
  }
  // The flat form, without "platforms": address and signature are read from the top level.
  auto flat = read_update_answer(R"({"version":"1.4.0","url":"https://x/y","signature":"s","must_update":true})", c);
  ASSERT_TRUE(flat && flat->has_value());
  EXPECT_EQ((*flat)->url, "https://x/y");
  EXPECT_TRUE((*flat)->raw.at("must_update").get<bool>());
  // An answer with downloads for other systems only offers nothing here.
  auto elsewhere =
      read_update_answer(R"({"version":"1.4.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})", c);
  ASSERT_TRUE(elsewhere);
  EXPECT_FALSE(elsewhere->has_value());
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

// Keeps the latest reply for the test to look at. The reply holds a pointer to this object, so it
// must outlive the call, and each new answer replaces the one before.
struct Answered {
  host::Answer answer;
  host::Invocation call(std::string command, nlohmann::json args) {
    return host::Invocation{
        std::move(command), std::move(args), {}, host::Reply([this](host::Answer a) { answer = std::move(a); })};
  }
};

// The page's road through the operations: a check gives a number for the
// offer, the download a number for the file, the install takes both.
TEST_F(UpdaterFlow, ThePagesOperationsReferToOffersAndDownloadsByNumber) {
  UpdaterPlugin plugin(config());
  std::vector<nlohmann::json> events;
  const auto emit = [&](std::string_view name, const nlohmann::json& payload) {
    EXPECT_EQ(name, kDownloadEvent);
    events.push_back(payload);
  };
  Answered out;
  plugin.run(out.call("plugin:updater|check",
                      {{"headers", nlohmann::json::array({nlohmann::json::array({"x-lumvaro-key", "k"})})},
                       {"timeout", 20000}}),
             emit);
  ASSERT_EQ(out.answer.kind, host::Answer::Kind::Json) << out.answer.text;
  const auto offer = nlohmann::json::parse(out.answer.text);
  EXPECT_EQ(offer.at("version"), "1.3.7");
  EXPECT_EQ(offer.at("rawJson").at("rule"), "required");

  // The offer's number is good and only the file's is unknown, so the error comes from the file
  // lookup and nothing is installed.
  plugin.run(out.call("plugin:updater|install", {{"rid", offer.at("rid")}, {"bytesRid", 999}}), emit);
  EXPECT_EQ(out.answer.kind, host::Answer::Kind::Error);

  // The 7 comes back as "id" in the events, which is how the page tells its downloads apart.
  plugin.run(out.call("plugin:updater|download", {{"rid", offer.at("rid")}, {"onEvent", 7}}), emit);
  ASSERT_EQ(out.answer.kind, host::Answer::Kind::Json) << out.answer.text;
  const auto bytes = nlohmann::json::parse(out.answer.text);
  ASSERT_GE(events.size(), 2u);
  // 29 is the new script's size: 10 bytes for its first line and 19 for the second, line breaks
  // included.
  EXPECT_EQ(events.front(), nlohmann::json::parse(R"({"id":7,"event":"Started","data":{"contentLength":29}})"));
  EXPECT_EQ(events.back().at("event"), "Progress");

  plugin.run(out.call("plugin:updater|install", {{"rid", offer.at("rid")}, {"bytesRid", bytes}}), emit);
  ASSERT_EQ(out.answer.kind, host::Answer::Kind::Json) << out.answer.text;
  EXPECT_EQ(run(program), "lumvaro 1.3.7\n");
}

// The plugin is new and has made no check, so no number can be known. The lookup fails before any
// download, which is why an empty emit function will do.
TEST_F(UpdaterFlow, AnUnknownOfferIsRefused) {
  UpdaterPlugin plugin(config());
  Answered out;
  for (const auto* command : {"plugin:updater|download", "plugin:updater|download_and_install"}) {
    plugin.run(out.call(command, {{"rid", 12}}), {});
    EXPECT_EQ(out.answer.kind, host::Answer::Kind::Error) << command;
  }
}

}  // namespace
}  // namespace shell
