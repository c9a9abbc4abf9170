#include "services/WebRequestManager.h"

#include <memory>
#include <span>

#include "platform/assets/BundleFile.h"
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

std::span<const std::uint8_t> BytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Keeps the body up to the cap, and stops the transfer as soon as a PNG header names an image over the side
// limit. A body that is not a PNG is judged when it is complete (an error page must keep its HTTP error).
struct CappedBody {
    std::string bytes;
    bool headerChecked = false;

    void Append(const char* data, std::size_t size) {
        if (size > WebRequestManager::kMaxBodyBytes - bytes.size())
            throw vorn::IOException("the body is larger than " + std::to_string(WebRequestManager::kMaxBodyBytes) +
                                    " bytes");
        bytes.append(data, size);
        if (headerChecked || bytes.size() < 33) return;
        headerChecked = true;
        if (auto size2 = vorn::assets::ReadPngSize(BytesOf(bytes)); size2) CheckSide(size2->width, size2->height);
    }

    static void CheckSide(std::uint32_t width, std::uint32_t height) {
        constexpr auto side = WebRequestManager::kMaxTextureSide;
        if (width > side || height > side)
            throw vorn::FormatException("the image is " + std::to_string(width) + " x " + std::to_string(height) +
                                        " pixels, more than " + std::to_string(side) + " x " + std::to_string(side));
    }
};

// The texture of a complete body; throws FormatException when it is not a PNG within the limits.
vorn::Ref<vorn::assets::Texture> DecodeTexture(const std::string& url, const std::string& body) {
    const auto bytes = BytesOf(body);
    auto size = vorn::assets::ReadPngSize(bytes);
    if (!size) throw vorn::FormatException("the body from " + url + " is not a PNG image");
    CappedBody::CheckSide(size->width, size->height);
    vorn::assets::BundleEntry entry;
    entry.location = url;
    entry.kind = vorn::assets::AssetKind::Texture;
    return vorn::RefCast<vorn::assets::Texture>(vorn::assets::DecodeAsset(entry, bytes));
}

}  // namespace

double WebRequestManager::NoBytesTimeout() { return noBytesTimeout; }
void WebRequestManager::SetNoBytesTimeout(double seconds) { noBytesTimeout = seconds; }

void WebRequestManager::LoadTexture(const std::optional<std::string>& url, TextureCallback callback) {
    StartRoutine(Download(url ? *url : std::string(), std::move(callback)));
}

vorn::engine::Routine WebRequestManager::Download(std::string url, TextureCallback callback) {
    if (url.empty()) co_return;
    auto body = std::make_shared<CappedBody>();
    vorn::Ref<vorn::http::Request> request = vorn::http::Request::Get(url);
    request->SetNoBytesTimeout(NoBytesTimeout());
    request->SetBodySink([body](const char* data, std::size_t size) { body->Append(data, size); });
    request->Send();
    co_await request;
    if (!request->Error().empty() || request->IsNetworkError() || request->IsHttpError()) {
        Debugger::Log(request->Error());
        co_return;
    }
    if (request->IsDone()) {
        vorn::Ref<vorn::assets::Texture> texture;
        try {
            texture = DecodeTexture(url, body->bytes);
        } catch (const std::exception& e) {
            Debugger::Log(std::string(e.what()));
            co_return;
        }
        body.reset();
        if (callback) callback(texture);
    }
    co_await vorn::engine::NextFrame{};
}

}  // namespace VornGame::Core
