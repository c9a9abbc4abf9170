#pragma once
// Build flags and the distribution channel.

#include <string>

namespace VornGame::Core {

class Define {
public:
    static inline bool IsEditor = false;
    static inline bool IsDebug = false;
    static inline bool IsTestMode = false;
    static inline bool IsWhitePackage = false;
    static inline bool EnableRqServer = false;
    static const std::string channel;

    // Runs as the Android or iPhone player.
    static bool IsMobile();
};

// Names of the distribution channels.
class ChannelDef {
public:
    static constexpr const char* others = "others";
    static constexpr const char* wechat = "wechat";
    static constexpr const char* byteDance = "byteDance";
    static constexpr const char* facebook = "facebook";
    static constexpr const char* vivo = "vivo";
    static constexpr const char* oppo = "oppo";
    static constexpr const char* xiaomi = "xiaomi";
    static constexpr const char* huawei = "huawei";
    static constexpr const char* google = "google";
};

}  // namespace VornGame::Core
