#pragma once
// How the player words an error: a user's mistake (a bad argument, a missing or unreadable file, a bad
// setting) is one line that says what went wrong and where; an internal fault keeps its kind and stack.

#include <exception>
#include <string>

namespace VornGame::Player {

// Errors about what the user gave the player: files, folders and their contents.
bool IsUserError(std::exception_ptr e);
// The message alone for a user error, the full text with the stack for anything else.
std::string ErrorText(std::exception_ptr e);
// On the engine console: a user error as its one line, anything else with its kind and stack.
void LogError(std::exception_ptr e);

}  // namespace VornGame::Player
