/*
 * Splits scenario text into words without copying: every result is a view into the caller's text
 * and lives only as long as that text does. trim cuts blanks and carriage returns at both ends,
 * first_word splits at the first space or tab, and words repeats first_word until nothing is left.
 */
#include "words.h"

namespace standin {

namespace {
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kTrimmed = " \t\r";  // blanks and a carriage return at an end
}  // namespace

std::string_view trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kTrimmed);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kTrimmed);
  return text.substr(first, last - first + 1);
}

std::pair<std::string_view, std::string_view> first_word(std::string_view text) {
  text = trim(text);
  const size_t blank = text.find_first_of(kBlanks);
  if (blank == std::string_view::npos) return {text, {}};
  return {text.substr(0, blank), trim(text.substr(blank))};
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  while (!(text = trim(text)).empty()) {
    const auto [word, rest] = first_word(text);
    out.push_back(word);
    text = rest;
  }
  return out;
}

}  // namespace standin
