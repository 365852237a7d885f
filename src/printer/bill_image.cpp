#include "printer/bill_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/os_error.h"

namespace printer {

namespace {

constexpr std::string_view kDefaultName = "Bill.png";

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.';
}

core::Status write_file(const std::filesystem::path& path, const shell::Bytes& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return core::fail(core::os_error_text(errno));
  if (auto written = core::write_all(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      !written) {
    ::close(fd);
    return written;
  }
  if (::close(fd) != 0) return core::fail(core::os_error_text(errno));
  return {};
}

}  // namespace

std::string bill_file_name(const std::optional<std::string>& header) {
  std::string name(kDefaultName);
  if (header && std::all_of(header->begin(), header->end(), [](char c) { return (c >= 0x20 && c <= 0x7E) || c == '\t'; })) {
    name = *header;
  }
  std::replace_if(name.begin(), name.end(), [](char c) { return !is_name_char(c); }, '_');
  if (!name.ends_with(".png")) name += ".png";
  return name;
}

core::Result<std::filesystem::path> save_bill_image(const shell::Payload& body, const shell::Headers& headers,
                                                    const core::Result<std::filesystem::path>& documents) {
  const auto* bytes = std::get_if<shell::Bytes>(&body);
  if (!bytes) return core::fail("No bill image received.");
  std::optional<std::string> header;
  if (auto it = headers.find("x-file-name"); it != headers.end()) header = it->second;
  const std::string name = bill_file_name(header);
  if (!documents) return core::fail(documents.error());
  const auto folder = *documents / kBillFolder;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return core::fail(core::os_error_text(error.value()));
  const auto path = folder / name;
  TRY(write_file(path, *bytes));
  return path;
}

}  // namespace printer
