#include "app/run.h"
#include "host/app.h"
#include "host/open_files.h"

int main(int argc, char** argv) {
  host::set_thread_name("main");
  // Before any file is opened: the phones' connections, the database and the
  // counter share the one limit.
  host::raise_open_file_limit();
  return app::run(argc, argv);
}
