/*
 * Reads the three secrets from a file or an open descriptor into one Secrets object. Both ways
 * gather the whole text up to a size limit and then parse it line by line, stopping at the first
 * problem. Fields filled before a problem stay filled, and a field that has a value is not
 * overwritten, so a caller can read two sources into the same object and a name in both is found.
 * A failure is kept as a problem and a line, and one table turns the problem into its name and its
 * text.
 */
#include "cli/secrets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/cli_texts.h"
#include "router/validators.h"

namespace qarvel::cli {
namespace {

// Ties a name to the member it fills, so the parser needs no branch for each secret.
struct SecretName {
    std::string_view name;
    std::optional<std::string> Secrets::*field;
};
constexpr SecretName kSecretNames[] = {
    {"router.password", &Secrets::routerPassword},
    {"wan.password", &Secrets::wanPassword},
    {"wifi.key", &Secrets::wifiKey},
};

struct ProblemEntry {
    SecretsProblem problem;
    std::string_view name;
    uint32_t text;
};
// The first row is what EntryOf falls back to, so None has to stay there. Two problems share a
// name for scripts but have different texts.
constexpr ProblemEntry kProblems[] = {
    {SecretsProblem::None, "none", 0},
    {SecretsProblem::Unreadable, "secrets-unreadable", kSecretsUnreadable},
    {SecretsProblem::InputUnreadable, "secrets-unreadable", kSecretsInputUnreadable},
    {SecretsProblem::NotAFile, "secrets-not-a-file", kSecretsNotAFile},
    {SecretsProblem::ReadableByOthers, "secrets-readable-by-others", kSecretsReadableByOthers},
    {SecretsProblem::NotOwned, "secrets-not-owned", kSecretsNotOwned},
    {SecretsProblem::TooLarge, "secrets-too-large", kSecretsTooLarge},
    {SecretsProblem::BadLine, "secrets-bad-line", kSecretsBadLine},
    {SecretsProblem::UnknownName, "secrets-unknown-name", kSecretsUnknownName},
    {SecretsProblem::Repeated, "secrets-repeated", kSecretsRepeated},
};

const ProblemEntry& EntryOf(SecretsProblem problem) {
    for (const ProblemEntry& entry : kProblems)
        if (entry.problem == problem) return entry;
    return kProblems[0];
}

// Its result is always false, so a caller can set the error and return in one statement.
bool Fail(SecretsError& error, SecretsProblem problem, int line = 0) {
    error = {problem, line};
    return false;
}

// The whole of fd, up to the limit.
bool ReadAll(int fd, std::string& text, SecretsError& error) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read is no error; the read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(error, SecretsProblem::Unreadable);
        if (n == 0) return true;
        text.append(buffer, static_cast<std::size_t>(n));
        // Checked after each piece, so an endless input stops soon after the limit. Exactly 16384
        // bytes still pass.
        if (text.size() > kMaxSecretsBytes) return Fail(error, SecretsProblem::TooLarge);
    }
}

}  // namespace

bool ParseSecrets(std::string_view text, Secrets& secrets, SecretsError& error) {
    if (text.size() > kMaxSecretsBytes) return Fail(error, SecretsProblem::TooLarge);
    int number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        // A last line without a newline is taken whole, since substr accepts npos as its length.
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Trim only decides whether the line is blank. A '#' after a blank does not start a
        // comment; such a line is parsed like any other.
        if (Trim(line).empty() || line.front() == '#')
            continue;
        // Only the first colon counts: "wan.password:a:b" gives "a:b". The name must match
        // exactly, so a blank before the colon makes it unknown.
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return Fail(error, SecretsProblem::BadLine, number);
        const std::string_view name = line.substr(0, colon);
        const SecretName* known = nullptr;
        for (const SecretName& entry : kSecretNames)
            if (entry.name == name) known = &entry;
        if (!known) return Fail(error, SecretsProblem::UnknownName, number);
        std::optional<std::string>& field = secrets.*(known->field);
        // "wifi.key:" stores an empty text, which counts as given: a second wifi.key line is then
        // a repetition.
        if (field) return Fail(error, SecretsProblem::Repeated, number);
        field = std::string(line.substr(colon + 1));
    }
    return true;
}

bool ReadSecretsFile(const std::string& path, Secrets& secrets, SecretsError& error) {
    // O_NONBLOCK keeps the open from hanging on a pipe without a writer. The checks below use the
    // descriptor, not the path, so they are about the very file that is read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return Fail(error, SecretsProblem::Unreadable);
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    if (!ok) {
        Fail(error, SecretsProblem::Unreadable);
    } else if (!S_ISREG(info.st_mode)) {
        ok = Fail(error, SecretsProblem::NotAFile);
    } else if (info.st_uid != geteuid() && info.st_uid != 0) {
        // Mode 0600 passes this and the next check, 0640 does not.
        ok = Fail(error, SecretsProblem::NotOwned);
    } else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ok = Fail(error, SecretsProblem::ReadableByOthers);
    }
    std::string text;
    ok = ok && ReadAll(fd, text, error);
    close(fd);
    return ok && ParseSecrets(text, secrets, error);
}

bool ReadSecretsStream(int fd, Secrets& secrets, SecretsError& error) {
    std::string text;
    if (!ReadAll(fd, text, error)) {
        // Only the read error is renamed, so that its text speaks of standard input. The
        // descriptor stays open; it is the caller's.
        if (error.problem == SecretsProblem::Unreadable) error.problem = SecretsProblem::InputUnreadable;
        return false;
    }
    return ParseSecrets(text, secrets, error);
}

std::string_view SecretsProblemName(SecretsProblem problem) {
    return EntryOf(problem).name;
}

uint32_t SecretsProblemText(SecretsProblem problem) {
    return EntryOf(problem).text;
}

}  // namespace qarvel::cli
