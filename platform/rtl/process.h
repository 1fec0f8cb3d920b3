// Process-wide seams: ending the process, "today" and the pseudo-random numbers. Tests and the
// stand-in host replace them.
#pragma once

#include <functional>

namespace platform {

// Ends the process through the C runtime's normal exit. The default handler is std::exit.
void exit_process(int code);
// Replaces the handler; an empty handler restores std::exit. Returns the previous handler.
std::function<void(int)> set_exit_handler(std::function<void(int)> handler);

// Today's date. From the environment variable KQ_TODAY ("yyyy.MM.dd") when set, else the system
// clock's local date; a test may fix it with set_today.
struct date_t {
  int year = 0;
  int month = 0;
  int day = 0;
  friend bool operator==(const date_t&, const date_t&) = default;
  friend auto operator<=>(const date_t&, const date_t&) = default;
};
date_t today();
// Fixes "today"; std::nullopt-like reset with a zero date.
void set_today(date_t date);

// The next number of the C library's pseudo-random generator (0 to RAND_MAX), which nothing in
// the library seeds; a test may put a source of its own in its place. Returns the previous
// source; an empty source restores the C library's.
int random_number();
std::function<int()> set_random_source(std::function<int()> source);

}  // namespace platform
