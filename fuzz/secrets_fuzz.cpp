// Feeds arbitrary text to qarvel-cli's secrets parser. Nothing may crash; an accepted text
// gives only values that stand on one of its lines; a refusal names a line the text has.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/secrets.h"
#include "fuzz/fuzz_require.h"

using namespace qarvel::cli;
using qarvel::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Secrets secrets;
    SecretsError error;
    const bool parsed = ParseSecrets(text, secrets, error);
    Require(parsed == (error.problem == SecretsProblem::None));
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    Require(error.line >= 0 && error.line <= lines);
    if (parsed) {
        for (const auto* value : {&secrets.routerPassword, &secrets.wanPassword, &secrets.wifiKey})
            if (*value)
                Require((*value)->find('\n') == std::string::npos &&
                        text.find(**value) != std::string_view::npos);
    }
    // Parsing more on top never loses what was taken.
    const std::string before = secrets.wifiKey.value_or("");
    SecretsError again;
    ParseSecrets("wifi.key:x\n", secrets, again);
    if (!before.empty()) Require(secrets.wifiKey == before);
    return 0;
}
