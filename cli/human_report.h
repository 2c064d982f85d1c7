#pragma once
// What a command's outcome looks like: for a person, in the user's language with labels lined
// up (and verdicts coloured where allowed, always also in words); for a program, one JSON
// document with fixed English names.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace qarvel::cli {

// The text from the loaded language module, %1 replaced by argument.
std::string Say(uint32_t text, const std::string& argument = {});
// The same with %1, %2, ... replaced by the arguments in order.
std::string Say(uint32_t text, const std::vector<std::string>& arguments);

// Columns a text takes on a terminal (East Asian wide characters take two).
std::size_t DisplayWidth(std::string_view text);
// The words qarvel-cli shows for a step of the setup flow: the wizard's own, but where those
// state a verdict the run may yet contradict ("Checking the DNS servers... The Internet
// connection works."), the command's words for the step alone.
uint32_t StepText(uint32_t step);
// The longest start of text, in whole characters, that takes at most columns.
std::string CutToWidth(std::string_view text, std::size_t columns);

// What was refused or failed, in words, on err (with --json too).
void PrintDiagnostics(std::FILE* err, const std::string& command, const Outcome& outcome);
// The report on out, what failed or was refused on err.
void PrintHuman(std::FILE* out, std::FILE* err, const std::string& command,
                const Outcome& outcome, bool colour);
// The one document: command, result, exit_code, the command's data, and what failed.
Json JsonDocument(const std::string& command, const Outcome& outcome);
// A document as text, whatever bytes its strings hold: each made safe (SafeText), so that
// no byte sequence can stop it being written.
std::string DocumentText(const Json& document, int indent = -1);

}  // namespace qarvel::cli
