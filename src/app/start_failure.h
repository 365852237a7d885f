#pragma once
// What a start that cannot finish tells: the owner reads it in the window's
// message, or on standard error without a window, in words to act on and
// with none of the framework's. Every failed start is told here, the
// window's and the headless run's alike.

#include <string>
#include <string_view>

#include "base/result.h"

namespace app {

inline constexpr std::string_view kDiskFullSentence = "The disk is full: free some space, then start Lumvaro again.";

struct StartFailure {
  std::string sentence;
  // A failure of the program's own, which leaves a crash report for the
  // vendor once the crash hook is in place; a condition the owner puts right
  // leaves none.
  bool crash = true;
};

// How the owner is told of a start's failure:
// - a disk with no room left, wherever the start found it (by the error's
//   cause, never its words): kDiskFullSentence, and no crash;
// - a file a newer release made: its refusal, which says what to do, and no
//   crash: the start stopped as it should;
// - a refusal of the start's own (a damaged file, naming the newest backup;
//   a data folder that cannot be made): its sentence as it is, a crash all
//   the same, so that the vendor hears of every file found damaged;
// - anything else, in the words of SQLite or the system: those words in a
//   sentence that says the start failed and what to do, and a crash.
StartFailure start_failure(const base::Error& error);

}  // namespace app
