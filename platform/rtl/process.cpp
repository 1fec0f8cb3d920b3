/*
 * Keeps the replaceable exit handler, random source and fixed date in function-local statics that
 * are created on first use. Each setter swaps the stored value, and each call consults it before
 * falling back to std::exit, the clock or std::rand.
 */
#include "rtl/process.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace platform {
namespace {

std::function<void(int)>& exit_handler() {
  static std::function<void(int)> handler;
  return handler;
}

std::function<int()>& random_source() {
  static std::function<int()> source;
  return source;
}

date_t& fixed_today() {
  static date_t date;
  return date;
}

}  // namespace

void exit_process(int code) {
  if (exit_handler()) {
    exit_handler()(code);
    return;
  }
  std::exit(code);
}

std::function<void(int)> set_exit_handler(std::function<void(int)> handler) {
  std::function<void(int)> previous = std::move(exit_handler());
  exit_handler() = std::move(handler);
  return previous;
}

date_t today() {
  // A year of 0 marks no fixed date, so set_today({}) returns to the environment variable and the
  // clock.
  if (fixed_today().year != 0) return fixed_today();
  if (const char* env = std::getenv("KQ_TODAY")) {
    date_t d;
    // A value that does not yield three numbers falls through to the clock; three numbers that are
    // read are returned without a check that they form a real date.
    if (std::sscanf(env, "%4d.%2d.%2d", &d.year, &d.month, &d.day) == 3) return d;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void set_today(date_t date) {
  fixed_today() = date;
}

int random_number() {
  if (random_source()) return random_source()();
  return std::rand();
}

std::function<int()> set_random_source(std::function<int()> source) {
  std::function<int()> previous = std::move(random_source());
  random_source() = std::move(source);
  return previous;
}

}  // namespace platform
