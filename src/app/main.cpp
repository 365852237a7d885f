#include "app/run.h"
#include "host/app.h"
#include "host/closed_pipes.h"
#include "host/open_files.h"

int main(int argc, char** argv) {
  host::set_thread_name("main");
  // First: a reader of standard error may be gone before the first line.
  host::outlive_closed_pipes();
  // Before any file is opened: the phones' connections, the database and the
  // counter share the one limit.
  host::raise_open_file_limit();
  return app::run(argc, argv);
}
