#pragma once

// Arguments as one command line in Windows' form, which is how the launcher takes them in and hands
// them on. The rules are the same on every system, so that a POSIX build passes on what a Windows
// build would. All text is UTF-8; the characters that matter here are all ASCII.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The argument as it must stand in a command line for SplitArguments to give it back: as it is
// when it holds no blank, tab or double quote and is not empty, else in double quotes.
std::string QuoteArgument(std::string_view argument);

// Each argument after one blank, quoted where it must be.
std::string JoinArguments(std::span<const std::string> arguments);

// Splits the arguments that follow the program's name as Windows programs do: blanks and tabs
// outside double quotes separate them, a double quote opens or closes a quoted part and is dropped,
// 2n backslashes before a double quote stand for n, and 2n + 1 for n and the quote itself. Inside
// quotes, two double quotes stand for one. Other backslashes are themselves.
std::vector<std::string> SplitArguments(std::string_view text);

// What closes the double quote that `text` leaves open, by the rules of SplitArguments, so that
// what follows it after a blank is an argument of its own; empty when none is open.
std::string ClosingQuote(std::string_view text);

}  // namespace platform
