#pragma once
// The asynchronous-task sample: two balls rise under the scene's gravity on
// the first frame; the first button fetches a page from each of three web
// servers at once and logs the start of each answer (or "请求超时" for a
// server that has not answered within 2 s of game time); the second moves the
// second ball again, makes it half as large again at the half-time mark and
// logs its scale and the time taken. The other operations show further idioms
// of the task library; nothing in the scene calls them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Transform.h"
#include "platform/rt/Event.h"
#include "platform/task/AsyncStream.h"
#include "platform/task/Cancellation.h"
#include "platform/task/ObservableValue.h"
#include "platform/task/Task.h"
#include "platform/ugui/Graphic.h"
#include "platform/ugui/Selectable.h"

namespace VornGame::Demo {

// The first `maxUnits` UTF-16 code units of UTF-8 text, never ending inside a surrogate pair; the whole
// text when it is shorter. Bytes that are not UTF-8 count as U+FFFD.
std::string Utf16Prefix(std::string_view utf8, std::size_t maxUnits);

class AsyncTaskTest : public vorn::engine::Behaviour {
    VORN_CLASS(AsyncTaskTest, vorn::engine::Behaviour)
public:
    AsyncTaskTest();
    ~AsyncTaskTest() override;

    vorn::Ref<vorn::ugui::Button> testButton;
    vorn::Ref<vorn::ugui::Button> testButton2;
    vorn::Ref<vorn::engine::Transform> ball1;
    vorn::Ref<vorn::engine::Transform> ball2;
    vorn::Ref<vorn::ugui::Text> testText;
    // The web servers OnClickTest asks, in this order.
    std::vector<std::string> webServers{"http://127.0.0.1:8081/", "http://127.0.0.1:8082/", "http://127.0.0.1:8083/"};

    static constexpr const char* kTimeoutText = "请求超时";

protected:
    void Start() override;
    void OnDestroy() override;

private:
    friend struct AsyncTaskTestProbe;
    using Source = vorn::task::CancellationTokenSource;
    using Token = vorn::task::CancellationToken;
    using PlayerInput = std::tuple<glm::vec3, float, float>;

    std::optional<Source> _cancellationToken1;
    std::optional<Source> _cancellationToken2;
    std::optional<Source> _LinkedCancellationToken;
    std::optional<vorn::task::ObservableValue<std::int32_t>> currentHp;
    std::int32_t maxHp;
    std::optional<Source> _cancellationTokenSource1;
    std::optional<Source> _linkTokenSource;
    vorn::Ref<vorn::ugui::Slider> hpBar;
    vorn::Ref<vorn::ugui::Text> showHpText;

    // What the first-frame step set up, for the destroy step.
    Token destroyToken_;
    vorn::Connection clickTest_, clickTest2_;

    // Logs an error naming a field the scene left empty; false then.
    template <class T>
    bool Require(const vorn::Ref<T>& field, const char* name) const;

    vorn::task::Task<> OnClickTest();
    vorn::task::Task<> OnClickTest2();
    vorn::task::Task<std::string> GetRequest(std::string url, float timeout);
    vorn::task::Task<> FallTarget(vorn::Ref<vorn::engine::Transform> targetTrans, float fallTime);
    vorn::task::Task<> FallTarget(vorn::Ref<vorn::engine::Transform> targetTrans, float fallTime,
                                  std::function<void()> onHalf, vorn::task::CompletionSource<> source);
    void OnTargetHalf();

    // Further demonstrations.
    vorn::task::AsyncVoid Test();
    vorn::task::AsyncVoid CancelTest1();
    vorn::task::AsyncVoid CancelTest2();
    vorn::task::AsyncVoid LinkCancelTest();
    vorn::task::Task<> DoSomething1(Token token);
    vorn::task::Task<std::int32_t> DoSomething2(Token token);
    vorn::task::Task<> DoSomething3(Token token);
    void DoCancel1();
    void DoCancel2();
    vorn::task::AsyncVoid LoadResource();
    template <class T>
    vorn::task::Task<vorn::Ref<T>> LoadAsync(std::string path);
    vorn::task::AsyncVoid LoadScene();
    vorn::task::AsyncVoid HttpRequest();
    vorn::task::Task<> SwitchToThreadPool();
    vorn::task::Task<> SwitchToMainThread();
    void Test1();
    vorn::task::Task<> CheckSceneObjectClick(vorn::Ref<vorn::ugui::Button> button, Token token);
    vorn::task::Task<> CheckDoubleClick(vorn::Ref<vorn::ugui::Button> button, Token token);
    vorn::task::Task<> CheckCoolDownClick(vorn::Ref<vorn::ugui::Button> button, Token token);
    void Test2();
    vorn::task::Task<> OnHpChange(std::int32_t hp);
    vorn::task::Task<> SyncHpBar(std::int32_t hp, Token token);
    vorn::task::Task<> CheckHpChange(vorn::task::ObservableValue<std::int32_t> hp);
    vorn::task::Task<> CheckFirstLowHp(vorn::task::ObservableValue<std::int32_t> hp);
    void StartCheckInput();
    vorn::task::AsyncStream<PlayerInput> CheckPlayerInput();
    vorn::task::Task<> OnFire();
    vorn::task::Task<> FlyBullet(vorn::Ref<vorn::engine::Transform> bullet, float speed);

    // Puts a new source in `slot`, disposing the one it replaces (its links to the parents go with it).
    static void Replace(std::optional<Source>& slot, Source replacement);
};

}  // namespace VornGame::Demo
