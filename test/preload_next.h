#pragma once
// The C library's own function behind one a preloaded test library stands
// in for: each stand-in calls it once the test's condition lets the call go.

#include <dlfcn.h>

namespace testing_support {

template <class F>
F next_symbol(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace testing_support

#define NEXT(name) static const auto real = testing_support::next_symbol<decltype(&name)>(#name)
