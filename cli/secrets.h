#pragma once
// The secrets a command may need: the router's password, the WAN account's password and the
// wireless key. They never come as options (every user can read a process's command line):
// from a file only its owner may read, from standard input, or typed without echo.
//
// The format of the file and of standard input, one secret a line:
//   router.password:TEXT
//   wan.password:TEXT
//   wifi.key:TEXT
// TEXT is everything after the first colon, blanks included; a CR before the line's end is
// dropped. Blank lines and lines that start with '#' are skipped.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qarvel::cli {

struct Secrets {
    std::optional<std::string> routerPassword;
    std::optional<std::string> wanPassword;
    std::optional<std::string> wifiKey;
};

enum class SecretsProblem {
    None,
    Unreadable,        // it cannot be opened or read
    InputUnreadable,   // standard input cannot be read (closed, a folder, ...)
    NotAFile,          // not a regular file
    ReadableByOthers,  // its group or others have any permission on it
    NotOwned,          // neither this user nor root owns it
    TooLarge,          // beyond kMaxSecretsBytes
    BadLine,           // a line without "name:"
    UnknownName,
    Repeated,          // a name given twice
};

struct SecretsError {
    SecretsProblem problem = SecretsProblem::None;
    int line = 0;  // the line it is about (1 for the first), 0 for the file as a whole
};

inline constexpr std::size_t kMaxSecretsBytes = 16 * 1024;

// Into secrets, over what they hold already; false with error set on the first problem.
bool ParseSecrets(std::string_view text, Secrets& secrets, SecretsError& error);
// The file, after checking that no one but its owner may read it.
bool ReadSecretsFile(const std::string& path, Secrets& secrets, SecretsError& error);
// Standard input to its end.
bool ReadSecretsStream(int fd, Secrets& secrets, SecretsError& error);

// The problem's fixed English name (--json), and its text number.
std::string_view SecretsProblemName(SecretsProblem problem);
uint32_t SecretsProblemText(SecretsProblem problem);

}  // namespace qarvel::cli
