#include "app/run.h"
#include "host/app.h"

int main(int argc, char** argv) {
  host::set_thread_name("main");
  return app::run(argc, argv);
}
