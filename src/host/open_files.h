#pragma once
// How many files the program may hold open. Every connection of a phone is
// one, as are the database, its journal, a backup being written and the
// counter's own connections; the common desktop default of 1,024 is soon
// reached by a restaurant network, so the program takes what the system
// allows it.

#include <cstdint>

namespace host {

// Lifts the process's soft limit of open files to its hard limit. Leaves it
// as it is when the system refuses.
void raise_open_file_limit();

// The soft limit in force: the number of files the process may hold open.
std::uint64_t open_file_limit();

}  // namespace host
