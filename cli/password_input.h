#pragma once

#include <string>
#include <variant>

namespace velmora::cli {

// A password as read, or why it was refused (the operator's message, which
// never holds the password).
using PasswordRead = std::variant<std::string, std::string>;
inline constexpr std::size_t kReadPassword = 0;
inline constexpr std::size_t kPasswordRefused = 1;

// The first line of F, without its newline. Refused: a file that is missing,
// a link, not a plain file, readable or writable by group or others, not the
// user's, or whose first line is empty.
PasswordRead ReadPasswordFile(const std::string& path);

// One line from `fd`. On a terminal the typing is not echoed (and the echo
// set back after), and `promptFd`, when given, shows a prompt.
PasswordRead ReadPasswordLine(int fd, int promptFd = -1);

}  // namespace velmora::cli
