/*
 * Sorts exceptions into user errors and faults by their type alone. UserMessage does the sorting
 * by rethrowing the exception and seeing which handler takes it; the three public functions build
 * on it, so a type added there changes the answer for all of them.
 */
#include "app/vorngame/UserError.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/rt/Console.h"
#include "platform/rt/Exception.h"

namespace VornGame::Player {

namespace {

// The message of a user error, or nothing.
bool UserMessage(std::exception_ptr e, std::string* message) {
    try {
        std::rethrow_exception(e);
    } catch (const vorn::IOException& x) {
        *message = x.Message();
    } catch (const vorn::FormatException& x) {
        *message = x.Message();
    } catch (const std::filesystem::filesystem_error& x) {
        *message = x.what();
    } catch (const nlohmann::json::exception& x) {
        *message = x.what();
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace

bool IsUserError(std::exception_ptr e) {
    std::string message;
    // The null test comes first because rethrowing a null exception_ptr is undefined; without an
    // exception the answer is false.
    return e && UserMessage(e, &message);
}

std::string ErrorText(std::exception_ptr e) {
    if (!e) return {};
    std::string message;
    if (UserMessage(e, &message)) {
        // One line: a quoted file's text cannot start another.
        for (char& c : message)
            if (c == '\n' || c == '\r') c = ' ';
        return message;
    }
    return vorn::ExceptionText(e);
}

void LogError(std::exception_ptr e) {
    if (IsUserError(e))
        vorn::engine::Console::Error(ErrorText(e));
    else
        vorn::engine::Console::Exception(e);
}

}  // namespace VornGame::Player
