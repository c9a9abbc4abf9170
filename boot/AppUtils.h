#pragma once
// Application facts for the hot-update module.

#include <string>

namespace VornGame::Loader {

class AppUtils {
public:
    // The application's version as the engine reports it.
    static std::string AppVersion();
};

}  // namespace VornGame::Loader
