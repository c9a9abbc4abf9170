#include "services/WebRequestManager.h"

#include <span>

#include "platform/assets/PngDecode.h"
#include "platform/engine/Engine.h"
#include "platform/http/Request.h"
#include "platform/rt/Exception.h"
#include "services/Debugger.h"

template class VornGame::Core::SceneSingleton<VornGame::Core::WebRequestManager>;

namespace VornGame::Core {

VORN_TYPE(WebRequestManager);

namespace {

constexpr double kDefaultNoBytesTimeout = 30.0;
double noBytesTimeout = kDefaultNoBytesTimeout;

const vorn::engine::ResetHook resetWebRequests([] { noBytesTimeout = kDefaultNoBytesTimeout; });

}  // namespace

double WebRequestManager::NoBytesTimeout() { return noBytesTimeout; }
void WebRequestManager::SetNoBytesTimeout(double seconds) { noBytesTimeout = seconds; }

void WebRequestManager::LoadTexture(const std::optional<std::string>& url, TextureCallback callback) {
    StartRoutine(Download(url ? *url : std::string(), std::move(callback)));
}

vorn::engine::Routine WebRequestManager::Download(std::string url, TextureCallback callback) {
    if (url.empty()) co_return;
    vorn::Ref<vorn::http::Request> request = vorn::http::Request::Get(url);
    request->SetNoBytesTimeout(NoBytesTimeout());
    request->SetMaxBodyBytes(static_cast<std::int64_t>(kMaxBodyBytes));
    request->Send();
    co_await request;
    if (!request->Error().empty() || request->IsNetworkError() || request->IsHttpError()) {
        Debugger::Log(request->Error());
        co_return;
    }
    if (request->IsDone()) {
        vorn::Ref<vorn::assets::Texture> texture;
        try {
            // The header is checked (and an image over the side limit refused) before any pixel memory is taken.
            const std::string body = request->TakeText();
            const std::span bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
            texture = vorn::MakeRef<vorn::assets::Texture>("", vorn::assets::DecodePng(bytes, kMaxTextureSide));
        } catch (const std::exception& e) {
            Debugger::Log(std::string(e.what()));
            co_return;
        }
        if (callback) callback(texture);
    }
    co_await vorn::engine::NextFrame{};
}

}  // namespace VornGame::Core
