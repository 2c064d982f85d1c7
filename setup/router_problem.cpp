/*
 * Turns a router failure into a fixed name, a text number and the value that fills the text's
 * placeholder. Name and number come from one table searched by failure; the argument is chosen
 * separately from the problem's own fields.
 */
#include "setup/router_problem.h"

namespace qarvel {
namespace {

struct FailureWords {
    RouterFailure failure;
    std::string_view name;
    uint32_t text;
};
// The None row must stay first, because the lookup falls back to it.
constexpr FailureWords kWords[] = {
    {RouterFailure::None, "", 0},
    {RouterFailure::NoAnswerToSearch, "no-answer-to-search", 910030},
    {RouterFailure::WebPortRefused, "web-port-refused", 910031},
    {RouterFailure::NoAnswer, "no-answer", 910032},
    {RouterFailure::NotHttp, "not-http", 910033},
    {RouterFailure::HttpStatus, "http-status", 910034},
    // The refusal says it already: a line that repeats it adds nothing.
    {RouterFailure::PasswordRefused, "password-refused", 0},
    {RouterFailure::UnexpectedPage, "unexpected-page", 910036},
};

const FailureWords& WordsFor(RouterFailure failure) {
    for (const FailureWords& words : kWords)
        if (words.failure == failure) return words;
    // A failure without a row reads as None: empty name, text 0.
    return kWords[0];
}

}  // namespace

std::string_view RouterFailureName(RouterFailure failure) {
    return WordsFor(failure).name;
}

uint32_t RouterProblemText(const RouterProblem& problem) {
    return WordsFor(problem.failure).text;
}

std::string RouterProblemArgument(const RouterProblem& problem) {
    // An HttpStatus problem with status 404 gives "404", the argument for text 910034.
    if (problem.failure == RouterFailure::HttpStatus) return std::to_string(problem.status);
    if (problem.failure == RouterFailure::WebPortRefused) return std::to_string(problem.port);
    return {};
}

}  // namespace qarvel
