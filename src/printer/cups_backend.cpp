#include "printer/cups_backend.h"

#include <cups/cups.h>

#include <cstdlib>
#include <memory>

namespace printer {

namespace {

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Http = std::unique_ptr<http_t, HttpClose>;
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

// libcups keeps the last error per thread; every call here runs on one thread.
std::string last_cups_error() {
  const char* text = cupsLastErrorString();
  return text && *text ? text : ippErrorString(cupsLastError());
}

// Each call has a connection of its own: calls run on several threads at once.
base::Result<Http> connect_to(const std::string& server) {
  std::string host = server.empty() ? cupsServer() : server;
  int port = ippPort();
  if (!host.empty() && host.front() != '/') {
    if (auto colon = host.rfind(':'); colon != std::string::npos && host.find(':') == colon) {
      port = std::atoi(host.c_str() + colon + 1);
      host.resize(colon);
    }
  }
  Http http(httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr));
  if (!http) return base::fail(last_cups_error());
  return http;
}

std::string printer_uri(const std::string& printer) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   printer.c_str());
  return uri;
}

// The path part of an ipp:// URI, which the server's access rules go by.
std::string resource_of(const std::string& uri) {
  char scheme[32], user[256], host[256], resource[HTTP_MAX_URI];
  int port = 0;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user, host, sizeof host,
                      &port, resource, sizeof resource) < HTTP_URI_STATUS_OK) {
    return "/";
  }
  return resource;
}

bool ipp_ok(ipp_status_t status) { return status <= IPP_STATUS_OK_EVENTS_COMPLETE; }

}  // namespace

CupsBackend::CupsBackend(std::string server) : server_(std::move(server)) {}

std::vector<std::string> CupsBackend::list_printers() {
  std::vector<std::string> names;
  auto http = connect_to(server_);
  if (!http) return names;
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  Ipp response(cupsDoRequest(http->get(), request, "/"));  // takes the request
  if (!response || !ipp_ok(cupsLastError())) return names;
  for (ipp_attribute_t* attr = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME); attr;
       attr = ippFindNextAttribute(response.get(), "printer-name", IPP_TAG_NAME)) {
    const char* name = ippGetString(attr, 0, nullptr);
    if (name && *name) names.emplace_back(name);
  }
  return names;
}

base::Result<PrinterStatus> CupsBackend::printer_status(const std::string& printer) {
  auto http = TRY(connect_to(server_));
  static const char* const kAttributes[] = {"printer-state", "printer-state-reasons"};
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri(printer).c_str());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, kAttributes);
  Ipp response(cupsDoRequest(http.get(), request, resource_of(printer_uri(printer)).c_str()));
  if (!response || !ipp_ok(cupsLastError())) return base::fail(last_cups_error());
  PrinterStatus status;
  if (auto* state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM)) {
    status.stopped = ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
  }
  if (auto* reasons = ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD)) {
    for (int i = 0; i < ippGetCount(reasons); ++i) {
      if (const char* reason = ippGetString(reasons, i, nullptr)) status.reasons.emplace_back(reason);
    }
  }
  return status;
}

std::expected<void, SpoolError> CupsBackend::submit_raw(const std::string& printer, const std::string& job_name,
                                                        std::span<const std::uint8_t> data) {
  using Kind = SpoolError::Kind;
  auto http = connect_to(server_);
  if (!http) return std::unexpected(SpoolError{Kind::NotFound, http.error().text});
  // Create-Job straight to the server, so that an unknown queue is told
  // apart (by the server's own answer) from one that refuses work.
  const std::string uri = printer_uri(printer);
  ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, job_name.c_str());
  Ipp response(cupsDoRequest(http->get(), request, resource_of(uri).c_str()));
  ipp_attribute_t* job_id = response ? ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER) : nullptr;
  if (!ipp_ok(cupsLastError()) || !job_id) {
    const Kind kind = cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? Kind::NotFound : Kind::Refused;
    return std::unexpected(SpoolError{kind, last_cups_error()});
  }
  const int job = ippGetInteger(job_id, 0);
  // Raw: the printer gets the bytes as they are, no filter renders them.
  if (cupsStartDocument(http->get(), printer.c_str(), job, job_name.c_str(), CUPS_FORMAT_RAW, 1) ==
      HTTP_STATUS_CONTINUE) {
    const bool written = data.empty() || cupsWriteRequestData(http->get(), reinterpret_cast<const char*>(data.data()),
                                                              data.size()) == HTTP_STATUS_CONTINUE;
    // The spooler confirms the document only here; a job it did not take
    // whole is not reported as printed.
    const ipp_status_t finished = cupsFinishDocument(http->get(), printer.c_str());
    if (written && ipp_ok(finished)) return {};
  }
  SpoolError error{Kind::Failed, last_cups_error()};
  // A job left without its document would hold the queue until the spooler
  // gives up on it.
  cupsCancelJob2(http->get(), printer.c_str(), job, 0);
  return std::unexpected(std::move(error));
}

}  // namespace printer
