#pragma once
// Textures from web addresses: LoadTexture downloads a PNG and hands the texture to a callback. Nothing is
// cached and nothing is retried; a failure never calls the callback and is only written to the development
// log (Debugger::Log).
//
//   WebRequestManager::Instance()->LoadTexture(url, [](Ref<assets::Texture> t) { image->SetTexture(t); });
//
// Bounded: the transfer fails when no byte arrived for NoBytesTimeout() seconds or when the body passes
// kMaxBodyBytes (the request's body cap); the PNG header is checked before decoding, so an image over
// kMaxTextureSide pixels a side is refused without its pixels ever being allocated; a body that is not a
// decodable PNG is a failure.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/assets/AssetObjects.h"
#include "platform/assets/PngDecode.h"
#include "platform/engine/Routine.h"
#include "services/SceneSingleton.h"

namespace VornGame::Core {

class WebRequestManager : public SceneSingleton<WebRequestManager> {
    VORN_CLASS(WebRequestManager, SceneSingleton<WebRequestManager>)
public:
    using TextureCallback = std::function<void(vorn::Ref<vorn::assets::Texture>)>;

    static constexpr std::size_t kMaxBodyBytes = 16u << 20;
    static constexpr int kMaxTextureSide = vorn::assets::MaxImageDimension;

    // An absent or empty address does nothing at all (no request, no callback, no log).
    void LoadTexture(const std::optional<std::string>& url, TextureCallback callback);
    void LoadTexture(const char* url, TextureCallback callback) {
        LoadTexture(url ? std::optional<std::string>(url) : std::nullopt, std::move(callback));
    }

    // Seconds without a byte after which a download fails (default 30).
    static double NoBytesTimeout();
    static void SetNoBytesTimeout(double seconds);

private:
    vorn::engine::Routine Download(std::string url, TextureCallback callback);
};

}  // namespace VornGame::Core

extern template class VornGame::Core::SceneSingleton<VornGame::Core::WebRequestManager>;
