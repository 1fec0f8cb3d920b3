// The words of a scenario line and of its window input: blanks are spaces and tabs, and a
// carriage return left at an end (a file with CRLF line ends) is cut as a blank.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace standin {

// The text without its leading and trailing blanks and carriage returns.
std::string_view trim(std::string_view text);

// The trimmed text split into its first word and the rest, trimmed ("open <path>" gives "open"
// and the path).
std::pair<std::string_view, std::string_view> first_word(std::string_view text);

// The text split at blanks.
std::vector<std::string_view> words(std::string_view text);

}  // namespace standin
