#include "app/run.h"
#include "shell/app.h"

int main(int argc, char** argv) {
  shell::set_thread_name("main");
  return app::run(argc, argv);
}
