/*
 * Exercises the task library from one component: timed runs, web requests, cancellation, thread
 * hops, click and value streams, and shooting. Start creates the cancellation sources, connects
 * the two buttons and starts both ball runs; the other demonstrations begin when their methods are
 * called. Most work is a coroutine started with Forget that goes on frame by frame, so references
 * are tested again after many of the waits. Waits given destroyToken_ end with the component,
 * while DoCancel1 and DoCancel2 cancel and renew the sources the cancel tests read.
 */
#include "samples/AsyncTaskTest.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include <glm/gtc/quaternion.hpp>

#include "platform/assets/AssetObjects.h"
#include "platform/assets/BundleFile.h"
#include "platform/engine/Application.h"
#include "platform/engine/Collision.h"
#include "platform/engine/DestroyToken.h"
#include "platform/engine/Input.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "platform/http/Request.h"
#include "platform/rt/Console.h"
#include "platform/rt/Format.h"
#include "platform/rt/Time.h"
#include "platform/task/Delay.h"
#include "platform/task/ThreadPool.h"
#include "platform/task/WhenAll.h"
#include "platform/ugui/ButtonClicks.h"

VORN_TYPE(VornGame::Demo::AsyncTaskTest)
    .Field("testButton", &VornGame::Demo::AsyncTaskTest::testButton)
    .Field("testButton2", &VornGame::Demo::AsyncTaskTest::testButton2)
    .Field("ball1", &VornGame::Demo::AsyncTaskTest::ball1)
    .Field("ball2", &VornGame::Demo::AsyncTaskTest::ball2)
    .Field("testText", &VornGame::Demo::AsyncTaskTest::testText)
    .Field("webServers", &VornGame::Demo::AsyncTaskTest::webServers);

namespace VornGame::Demo {

using vorn::Format;
using vorn::MakeRef;
using vorn::Ref;
using vorn::engine::Console;
using vorn::engine::Object;
using vorn::engine::SceneObject;
using vorn::engine::Time;
using vorn::engine::Transform;
using namespace vorn::task;
using Token = vorn::task::CancellationToken;

namespace {

// Expects a code point up to 0x10FFFF that is no surrogate, which is what NextCodePoint returns.
// U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The next code point at `i` (advanced past it); U+FFFD for bytes that are not UTF-8.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    // The lead byte tells how many continuation bytes follow and holds the top bits. For E4 B8 AD,
    // extra is 2 and c starts as 4, grows to 0x138 and ends as 0x4E2D.
    std::size_t extra = 0;
    char32_t c = 0;
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        c = b & 0x07;
    } else {
        // A stray continuation byte, or a lead byte no sequence starts with, costs one byte, so
        // the caller's loop still moves on.
        ++i;
        return 0xFFFD;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
            // Skips the lead and the continuation bytes accepted so far, but not the byte that
            // broke the sequence: E4 41 gives U+FFFD and then 'A'. At the end of the text, i lands
            // exactly on the size.
            i += k;
            return 0xFFFD;
        }
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    i += extra + 1;
    // Indexed by extra: the smallest value that needs that many continuation bytes. C0 AF decodes
    // to 0x2F, below 0x80, and is refused as overlong, as are surrogates and values past 0x10FFFF.
    // Since i has already moved on, the whole sequence yields one U+FFFD.
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
    return c;
}

// Awaits a sent request; a canceled token aborts it.
Task<Ref<vorn::http::Request>> AwaitRequest(Ref<vorn::http::Request> request, CancellationToken token) {
    co_return co_await vorn::http::WithCancellation(std::move(request), std::move(token));
}

// Waits without a token, so the delay runs its full time whatever happens to the object meanwhile.
Task<> DestroyAfter(Ref<SceneObject> object, float seconds) {
    co_await Delay(seconds);
    Object::Destroy(object);
}

std::string ScaleText(const glm::vec3& s) { return Format("({0:F2}, {1:F2}, {2:F2})", s.x, s.y, s.z); }

}  // namespace

// Cuts by UTF-16 units but never inside a character: with maxUnits 3, two ASCII letters and an
// emoji give just the letters, as the emoji would bring the count to 4. Broken bytes come out as
// U+FFFD and count one unit each.
std::string Utf16Prefix(std::string_view utf8, std::size_t maxUnits) {
    std::string out;
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = NextCodePoint(utf8, i);
        const std::size_t width = c >= 0x10000 ? 2 : 1;
        // A pair that would pass the limit is left out whole.
        if (units + width > maxUnits) break;
        units += width;
        AppendUtf8(out, c);
    }
    return out;
}

AsyncTaskTest::AsyncTaskTest() : maxHp(100) {}
AsyncTaskTest::~AsyncTaskTest() = default;

// Reports an unset field by name and returns false, so a caller gives up only the part that needs
// the field.
template <class T>
bool AsyncTaskTest::Require(const Ref<T>& field, const char* name) const {
    if (field) return true;
    Console::Error(Format("AsyncTaskTest on {0}: {1} is not set", Name(), name));
    return false;
}

// Disposes the old source without canceling it; a caller whose waits should end has to call Cancel
// first, as DoCancel1 does.
void AsyncTaskTest::Replace(std::optional<Source>& slot, Source replacement) {
    if (slot) slot->Dispose();
    slot = std::move(replacement);
}

namespace {
// Lets the cancel tests run while a slot is still empty, with a token that belongs to no source.
CancellationToken TokenOf(const std::optional<CancellationTokenSource>& source) {
    return source ? source->Token() : CancellationToken::None();
}
}  // namespace

// First frame and destruction ----------------------------------------------

void AsyncTaskTest::Start() {
    // Set before the runs at the end of this method start, because their frame waits take this
    // token.
    destroyToken_ = vorn::engine::GetCancellationTokenOnDestroy(*this);
    _cancellationToken1.emplace();
    _cancellationToken2.emplace();
    // Needs both sources to exist; canceling either one cancels the linked token.
    _LinkedCancellationToken.emplace(
        Source::CreateLinkedTokenSource(_cancellationToken1->Token(), _cancellationToken2->Token()));

    if (Require(testButton, "testButton")) clickTest_ = testButton->onClick.Connect([this] { OnClickTest().Forget(); });
    if (Require(testButton2, "testButton2"))
        clickTest2_ = testButton2->onClick.Connect([this] { OnClickTest2().Forget(); });

    // Neither run is awaited, so the 2 s and the 3 s run go on side by side.
    if (Require(ball1, "ball1")) FallTarget(ball1, 2).Forget();
    if (Require(ball2, "ball2")) FallTarget(ball2, 3).Forget();
}

void AsyncTaskTest::OnDestroy() {
    // The buttons may outlive the component: their listeners must not reach it.
    clickTest_.Disconnect();
    clickTest2_.Disconnect();
    // The slots are empty if Start never ran.
    if (_cancellationToken1) _cancellationToken1->Dispose();
    if (_cancellationToken2) _cancellationToken2->Dispose();
    if (_LinkedCancellationToken) _LinkedCancellationToken->Dispose();
}

// The two buttons ------------------------------------------------------------

Task<> AsyncTaskTest::OnClickTest() {
    // Waiting for all requests together keeps the total near one timeout: three silent servers
    // take about 2 s, not 6. A server that times out contributes kTimeoutText, but one that fails
    // throws out of the wait and then no text is logged.
    std::vector<Task<std::string>> requests;
    for (const auto& url : webServers) requests.push_back(GetRequest(url, 2));
    std::vector<std::string> texts = co_await WhenAll(std::move(requests));
    for (const auto& text : texts) Console::Log(text);
}

Task<std::string> AsyncTaskTest::GetRequest(std::string url, float timeout) {
    // Lives in the coroutine frame, so the timer's source lasts as long as the wait that uses its
    // token.
    Source timeoutSource;
    timeoutSource.CancelAfter(timeout);
    auto request = vorn::http::Request::Get(url);
    request->Send();
    // Turns cancellation into a flag, so a timeout becomes an ordinary result here. The flag has
    // to be tested before done is used, since a canceled wait brings no finished request.
    auto [canceled, done] = co_await SuppressCancellation(AwaitRequest(request, timeoutSource.Token()));
    if (canceled) co_return std::string(kTimeoutText);
    if (done->IsNetworkError() || done->IsHttpError()) throw vorn::IOException(url + ": " + done->Error());
    co_return Utf16Prefix(done->Text(), 100);
}

// Waits for the half-time mark of its own 2 s run, not for its end, so the logged time is about 1
// s. The scale it logs is already enlarged, because FallTarget calls onHalf before it sets the
// result.
Task<> AsyncTaskTest::OnClickTest2() {
    const float t0 = Time::GameTime();
    if (!Require(ball2, "ball2")) co_return;
    // The copy handed to FallTarget completes the same task that is awaited below.
    CompletionSource<> source;
    FallTarget(
        ball2, 2, [this] { OnTargetHalf(); }, source)
        .Forget();
    try {
        co_await source.Task();
    } catch (const vorn::OperationCanceledException&) {
        // The run ended without passing its half-time mark: nothing to report.
        co_return;
    }
    // The wait spanned several frames, in which the ball may have been destroyed.
    if (!ball2) co_return;
    Console::Log(Format("当前缩放{0} 耗时 {1}秒", ScaleText(ball2->LocalScale()), Time::GameTime() - t0));
}

Task<> AsyncTaskTest::FallTarget(Ref<Transform> targetTrans, float fallTime) {
    // No callback, and a fresh source that nobody waits on.
    return FallTarget(std::move(targetTrans), fallTime, nullptr, {});
}

Task<> AsyncTaskTest::FallTarget(Ref<Transform> targetTrans, float fallTime, std::function<void()> onHalf,
                                 CompletionSource<> source) {
    try {
        const float t0 = Time::GameTime();
        // Each frame computes the position from this start and the elapsed time instead of adding
        // steps, so the frame rate does not change the path.
        const glm::vec3 p0 = targetTrans->Position();
        float lastElapsed = 0;
        while (Time::GameTime() - t0 <= fallTime) {
            const float e = std::min(Time::GameTime() - t0, fallTime);
            // True for one frame at most, the one that crosses the middle. With fallTime 2, going
            // from 0.98 to 1.01 passes the mark, and afterwards lastElapsed is no longer below 1.
            // A fallTime of 0 never passes it, as 0 < 0 is false.
            if (lastElapsed < fallTime * 0.5f && e >= fallTime * 0.5f) {
                // The callback comes before the result, so whoever waits on the source sees its
                // effect.
                if (onHalf) onHalf();
                source.TrySetResult();
            }
            lastElapsed = e;
            const float g = vorn::engine::Physics::Gravity().y;
            const float d = e * (e * (g * 0.5f));
            targetTrans->SetPosition(p0 + glm::vec3(0, -1, 0) * d);
            co_await NextFrame(destroyToken_);
        }
    } catch (...) {
        // Without this, a frame wait canceled by the component's destruction would leave
        // OnClickTest2 waiting for good. A result that was already set stays as it is; the
        // exception still goes on to this run's own task.
        source.TrySetCanceled();
        throw;
    }
    // Ended without the mark (a frame that jumped past it, or no half to pass): the waiting click ends too.
    source.TrySetCanceled();
}

void AsyncTaskTest::OnTargetHalf() {
    if (!Require(ball2, "ball2")) return;
    // Multiplies the current scale, so repeated clicks add up: 1, 1.5, 2.25.
    ball2->SetLocalScale(ball2->LocalScale() * 1.5f);
}

// Further demonstrations --------------------------------------------------

AsyncVoid AsyncTaskTest::Test() {
    co_await Delay(1);
    co_await DelayFrame(1);
    co_await Yield();
    co_await NextFrame();
    co_await Yield(Timing::EndOfFrame);
    // Kept as named tasks because both are waited on twice, by WhenAll and then by WhenAny.
    Task<> first = WaitUntil([] { return true; });
    Task<> second = WaitUntil([] { return true; });
    co_await WhenAll(first, second);
    // The same, finished waits: wait-any completes at once.
    co_await WhenAny(first, second);
    co_await DelayFrame(1, destroyToken_);
}

AsyncVoid AsyncTaskTest::CancelTest1() {
    try {
        // The token is read when the test starts, so DoCancel1 ends the tests already waiting, and
        // a later test gets the renewed source. Here cancellation arrives as an exception.
        co_await DoSomething1(TokenOf(_cancellationToken1));
    } catch (const vorn::OperationCanceledException&) {
        Console::Log("CancelTest1 cancelled");
    }
}

AsyncVoid AsyncTaskTest::CancelTest2() {
    // The same cancellation as a flag instead of an exception; value means something only when
    // canceled is false.
    auto [canceled, value] = co_await SuppressCancellation(DoSomething2(TokenOf(_cancellationToken1)));
    (void)value;
    if (canceled) Console::Log("CancelTest2 cancelled");
}

AsyncVoid AsyncTaskTest::LinkCancelTest() {
    // Ends on either DoCancel1 or DoCancel2 through the linked token. A task without a value
    // yields the flag alone.
    const bool canceled = co_await SuppressCancellation(DoSomething3(TokenOf(_LinkedCancellationToken)));
    if (canceled) Console::Log("CancelTest2 cancelled");
}

Task<> AsyncTaskTest::DoSomething1(Token token) { co_await NextFrame(token); }

Task<std::int32_t> AsyncTaskTest::DoSomething2(Token token) {
    co_await NextFrame(token);
    co_return 0;
}

Task<> AsyncTaskTest::DoSomething3(Token token) { co_await NextFrame(token); }

// Cancel comes before Dispose so that waits on this token, and on the linked one, end first. A
// canceled source stays canceled, hence the new one, and the linked source is rebuilt because the
// old one was tied to the source just canceled.
void AsyncTaskTest::DoCancel1() {
    if (_cancellationToken1) {
        _cancellationToken1->Cancel();
        _cancellationToken1->Dispose();
    }
    _cancellationToken1 = Source();
    Replace(_LinkedCancellationToken,
            Source::CreateLinkedTokenSource(_cancellationToken1->Token(), TokenOf(_cancellationToken2)));
}

// Mirror of DoCancel1: the first source is left as it is and linked again, so canceling it still
// reaches the new linked token.
void AsyncTaskTest::DoCancel2() {
    if (_cancellationToken2) {
        _cancellationToken2->Cancel();
        _cancellationToken2->Dispose();
    }
    _cancellationToken2 = Source();
    Replace(_LinkedCancellationToken,
            Source::CreateLinkedTokenSource(TokenOf(_cancellationToken1), _cancellationToken2->Token()));
}

AsyncVoid AsyncTaskTest::LoadResource() {
    auto text = co_await LoadAsync<vorn::assets::TextAsset>("filename");
    (void)text;
}

template <class T>
Task<Ref<T>> AsyncTaskTest::LoadAsync(std::string path) {
    // Built-in resources are files of the application folder, read in the frame after the call.
    co_await Yield();
    // Runs after the yield, which is why path is taken by value: the caller's string may be gone
    // by then.
    co_return vorn::engine::Resources::Load<T>(path);
}

AsyncVoid AsyncTaskTest::LoadScene() {
    auto load = vorn::engine::SceneManager::LoadSceneAsync("Game");
    if (!load) throw vorn::InvalidOperationException("The scene Game is not in the build list.");
    co_await load;
}

AsyncVoid AsyncTaskTest::HttpRequest() {
    auto request = vorn::http::Request::Get("url");
    request->Send();
    auto done = co_await AwaitRequest(request, destroyToken_);
    if (done->IsNetworkError() || done->IsHttpError()) throw vorn::IOException("url: " + done->Error());
    // Refers into done, which must stay alive until the decoder has read the span below.
    const std::string& body = done->Text();
    // Describes the downloaded bytes the way a bundle entry would, so the bundle decoder can be
    // used on them.
    vorn::assets::BundleEntry entry;
    entry.name = entry.location = "url";
    entry.kind = vorn::assets::AssetKind::Texture;
    entry.size = body.size();
    auto texture =
        vorn::assets::DecodeAsset(entry, std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
    (void)texture;
}

Task<> AsyncTaskTest::SwitchToThreadPool() {
    // Held across the hop: the component may be destroyed (and let go of) while the worker reads.
    Ref<AsyncTaskTest> self(this);
    // The qualified name is needed: inside the class the plain name finds this very method. The
    // same holds for SwitchToMainThread below.
    co_await vorn::task::SwitchToThreadPool();
    const std::string path = vorn::engine::Application::DataPath() + "/xxx/test.txt";
    std::ifstream file(path, std::ios::binary);
    // Thrown while still on the worker, so testText keeps its old text.
    if (!file) throw vorn::IOException("Could not find file '" + path + "'.");
    std::stringstream text;
    // An empty file leaves text in a failed state, but str() is still empty and testText is simply
    // cleared.
    text << file.rdbuf();
    // The text widget belongs to the engine, so it is written only after the return to the main
    // thread.
    co_await vorn::task::SwitchToMainThread();
    co_await Yield(Timing::Update);
    if (!self) co_return;  // destroyed meanwhile: nothing to show it on
    if (Require(testText, "testText")) testText->text = text.str();
}

Task<> AsyncTaskTest::SwitchToMainThread() {
    // Named first: the compiler mishandles a lambda made inside a co_await expression.
    auto step = [] {
        // Uses no member, so the worker thread never touches the component; the text ends with the
        // result 1.
        int value = 0;
        value = 1;
        return value;
    };
    Ref<AsyncTaskTest> self(this);  // held across the hop, as above
    Task<int> computed = RunOnThreadPool(step);
    const int result = co_await computed;
    if (!self) co_return;
    if (Require(testText, "testText")) testText->text = Format("计算结束，当前结果是{0}", result);
}

void AsyncTaskTest::Test1() {
    // They watch the first button and end with this component.
    if (!Require(testButton, "testButton")) return;
    // Both watch the same button: the third click makes the first watcher destroy the button's
    // object, which ends the second one too.
    CheckSceneObjectClick(testButton, destroyToken_).Forget();
    CheckDoubleClick(testButton, destroyToken_).Forget();
}

// The click watchers end quietly when their token is canceled or their button is destroyed.
Task<> AsyncTaskTest::CheckSceneObjectClick(Ref<vorn::ugui::Button> button, Token token) {
    try {
        // The handler does nothing; the loop serves only to finish once three clicks have come.
        AsyncStream<Unit> firstThree = ClickStream(*button).Take(3);
        Task<> taken = firstThree.ForEachAsync([](const Unit&) {}, token);
        co_await taken;
    } catch (const vorn::OperationCanceledException&) {
        co_return;
    }
    // Cancellation returned above, so it destroys nothing; the test covers a button that went away
    // by itself.
    if (button) Object::Destroy(button->GetSceneObject());
}

Task<> AsyncTaskTest::CheckDoubleClick(Ref<vorn::ugui::Button> button, Token token) {
    try {
        while (button) {
            co_await NextClick(*button, token);
            // The click just taken may have destroyed the button, as the third one does in
            // CheckSceneObjectClick, and the next line dereferences it.
            if (!button) break;
            Task<> second = NextClick(*button, token);
            Task<> pause = Delay(0.5f, token).AsTask();
            // A round lasts until a second click or 0.5 s, whichever comes first, and the next
            // click then opens a new round.
            Task<std::size_t> first = WhenAny(second, pause);
            co_await first;
        }
    } catch (const vorn::OperationCanceledException&) {
    }
}

Task<> AsyncTaskTest::CheckCoolDownClick(Ref<vorn::ugui::Button> button, Token token) {
    try {
        while (button) {
            // Clicks during the pause are not taken.
            co_await NextClick(*button, token);
            // After a click at 0 s, one at 0.4 s is ignored and one at 1.2 s is taken.
            co_await Delay(1, token);
        }
    } catch (const vorn::OperationCanceledException&) {
    }
}

void AsyncTaskTest::Test2() {
    // The linked source on the next line takes its token from this one, so the order matters.
    Replace(_cancellationTokenSource1, Source());
    Replace(_linkTokenSource, Source::CreateLinkedTokenSource(_cancellationTokenSource1->Token(), destroyToken_));
    // Starts at full health, and has to exist before the subscriptions and watchers below are
    // given it.
    currentHp.emplace(maxHp);
    // The widgets come from the component's own object, by name; without them the bar and text are left out.
    if (!hpBar)
        if (auto t = GetTransform()->Find("HpBar")) hpBar = t->GetComponent<vorn::ugui::Slider>();
    if (!showHpText)
        if (auto t = GetTransform()->Find("HpText")) showHpText = t->GetComponent<vorn::ugui::Text>();
    currentHp->Subscribe([this](const std::int32_t& hp) { OnHpChange(hp).Forget(); });
    CheckHpChange(*currentHp).Forget();
    CheckFirstLowHp(*currentHp).Forget();
    if (showHpText) {
        // The listener captures the widget and not this, so it reads nothing of the component and
        // stops writing once the widget is gone.
        Ref<vorn::ugui::Text> text = showHpText;
        currentHp->Subscribe([text](const std::int32_t& hp) {
            if (text) text->text = std::to_string(hp);
        });
    }
}

Task<> AsyncTaskTest::OnHpChange(std::int32_t hp) {
    if (_cancellationTokenSource1) _cancellationTokenSource1->Cancel();
    Replace(_cancellationTokenSource1, Source());
    Replace(_linkTokenSource, Source::CreateLinkedTokenSource(_cancellationTokenSource1->Token(), destroyToken_));
    co_await SyncHpBar(hp, TokenOf(_LinkedCancellationToken));
}

Task<> AsyncTaskTest::SyncHpBar(std::int32_t hp, Token token) {
    if (!hpBar) co_return;  // nothing to follow
    // The gap as a share of full health, used below as seconds: a bar at 100 and an hp of 60 with
    // maxHp 100 give 0.4, so the loop waits about 0.4 s. With no gap it ends at once.
    const float distance = std::fabs((hpBar->value - static_cast<float>(hp)) / static_cast<float>(maxHp));
    float sum = 0;
    try {
        while (sum < distance && !token.IsCancellationRequested()) {
            co_await NextFrame(token);
            sum += Time::DeltaTime();
        }
    } catch (const vorn::OperationCanceledException&) {
    }
}

Task<> AsyncTaskTest::CheckHpChange(vorn::task::ObservableValue<std::int32_t> hp) {
    // Changes are logged against this first value, not the previous one: 100, 90, 70 logs -10 and
    // then -30.
    const std::int32_t start = hp.Value();
    int count = 0;
    auto changes = hp.Changes();
    try {
        for (;;) {
            bool has = co_await changes.MoveNextAsync(destroyToken_);
            if (!has) break;
            Console::Log(Format("血量发生变化 第{0}次 变化{1}", count++, changes.Current() - start));
        }
    } catch (const vorn::OperationCanceledException&) {
    }
    // Reached both when the stream ends and when the wait is canceled, so the enumerator is
    // released either way.
    changes.Dispose();
}

Task<> AsyncTaskTest::CheckFirstLowHp(vorn::task::ObservableValue<std::int32_t> hp) {
    // With maxHp 100 the limit is 40, and the test is strict: 40 does not count as low, 39 does.
    const float limit = static_cast<float>(maxHp) * 0.4f;
    try {
        std::function<bool(const std::int32_t&)> low = [limit](const std::int32_t& v) {
            return static_cast<float>(v) < limit;
        };
        Task<std::int32_t> found = hp.FirstAsync(low, destroyToken_);
        co_await found;
    } catch (const vorn::OperationCanceledException&) {
        // Leaves before the warning, which therefore needs a value that was really found.
        co_return;
    }
    Console::Log("首次血量低于界限，请注意！");
}

namespace {

// Moves and turns the player root by each element; fires when 0.1 s passed since the last shot.
Task<> ConsumeInput(AsyncTaskTest* self, std::function<Task<>(AsyncTaskTest*)> fire,
                    AsyncStream<std::tuple<glm::vec3, float, float>> input, Ref<Transform> player, Token token) {
    // Shared, because step is a copyable function object and its copies have to see the same last
    // shot. Starting from the current time holds back the first shot as well.
    auto lastFire = std::make_shared<float>(Time::GameTime());
    std::function<void(const std::tuple<glm::vec3, float, float>&)> step =
        [self, fire, player, lastFire](const std::tuple<glm::vec3, float, float>& element) {
            const auto& [move, angle, time] = element;
            if (!player) return;
            player->SetPosition(player->Position() + move);
            // The angle is in degrees. As the left factor, the turn is about the fixed y axis, not
            // the player's own.
            player->SetRotation(glm::angleAxis(glm::radians(angle), glm::vec3(0, 1, 0)) * player->Rotation());
            // After a shot at 3.00, an element stamped 3.08 only moves the player, while one at
            // 3.11 fires.
            if (time - *lastFire > 0.1f) {
                fire(self).Forget();
                *lastFire = time;
            }
        };
    try {
        // Named first: the compiler mishandles a lambda made inside a co_await expression.
        Task<> consumed = input.ForEachAsync(step, token);
        co_await consumed;
    } catch (const vorn::OperationCanceledException&) {
    }
}

// Waits one frame, then one frame at a time until canceled; produces nothing.
Task<> ProduceNoInput(StreamWriter<std::tuple<glm::vec3, float, float>> writer, Token token) {
    try {
        co_await NextFrame(token);
        for (;;) co_await NextFrame(token);
    } catch (const vorn::OperationCanceledException&) {
    }
    // The loop has no exit of its own, so this runs after cancellation and tells the reader that
    // nothing more will come.
    writer.Complete();
}

}  // namespace

void AsyncTaskTest::StartCheckInput() {
    auto root = MakeRef<SceneObject>("PlayerRoot");
    // The token comes from the new root object, so destroying PlayerRoot ends the input loop.
    ConsumeInput(
        this, [](AsyncTaskTest* self) { return self->OnFire(); }, CheckPlayerInput(), root->GetTransform(),
        vorn::engine::GetCancellationTokenOnDestroy(*root))
        .Forget();
}

AsyncStream<AsyncTaskTest::PlayerInput> AsyncTaskTest::CheckPlayerInput() {
    return AsyncStream<PlayerInput>::Create([](StreamWriter<PlayerInput> writer) -> std::function<void()> {
        Source stop;
        ProduceNoInput(writer, stop.Token()).Forget();
        // Handed to the stream as its cleanup: the captured copy shares its state with stop above,
        // so canceling it ends the producer's frame waits.
        return [stop]() mutable { stop.Cancel(); };
    });
}

Task<> AsyncTaskTest::OnFire() {
    // Serves only to give the bullet its position and rotation, and is destroyed as soon as both
    // are copied.
    auto firePoint = MakeRef<SceneObject>("FirePoint");
    auto bullet = MakeRef<SceneObject>("Bullet");
    bullet->GetTransform()->SetPosition(firePoint->GetTransform()->Position());
    bullet->GetTransform()->SetRotation(firePoint->GetTransform()->Rotation());
    Object::Destroy(firePoint);
    // Started after the bullet is placed, since FlyBullet begins by reading the start position.
    FlyBullet(bullet->GetTransform(), 10).Forget();

    const Token bulletToken = vorn::engine::GetCancellationTokenOnDestroy(*bullet);
    auto events = bullet->AddComponent<vorn::engine::CollisionEvents>();
    CompletionSource<> hit;
    // Captures hit by value, so the handler does not depend on this coroutine's locals; a second
    // hit changes nothing, as the result is already set.
    events->OnCollisionEnter().Add([hit](SceneObject& other) {
        if (other.CompareTag("Target")) hit.TrySetResult();
    });
    Task<> timeUp = Delay(5, bulletToken).AsTask();
    Task<> hitTarget = WithCancellation(hit.Task(), bulletToken);
    // The argument order fixes the index: 0 when the 5 s pass first, 1 when a target is hit. Both
    // waits carry the bullet's token and so end if it is destroyed early.
    Task<std::size_t> winner = WhenAny(timeUp, hitTarget);
    const std::size_t first = co_await winner;
    if (first == 1) {
        auto effect = MakeRef<SceneObject>("HitEffect");
        auto copy = Object::Instantiate(effect);
        Object::Destroy(effect);
        // Reads the bullet's position, so the effect has to be placed before the bullet is
        // destroyed below.
        copy->GetTransform()->SetPosition(bullet->GetTransform()->Position());
        // The identity rotation; glm takes w first.
        copy->GetTransform()->SetRotation(glm::quat(1, 0, 0, 0));
        DestroyAfter(copy, 4).Forget();
    }
    // Also cancels the bullet's token, which ends FlyBullet and the wait that lost.
    Object::Destroy(bullet);
}

Task<> AsyncTaskTest::FlyBullet(Ref<Transform> bullet, float speed) {
    const glm::vec3 start = bullet->Position();
    const float t0 = Time::GameTime();
    const Token token = vorn::engine::GetCancellationTokenOnDestroy(*bullet->GetSceneObject());
    try {
        while (bullet) {
            co_await NextFrame(token);
            if (!bullet) break;
            // Measured from the start, so a slow frame loses no distance: 0.5 s at speed 10 is 5
            // units. The direction is read anew each frame, so turning the bullet swings the whole
            // distance flown, not just the rest.
            bullet->SetPosition(start + bullet->Forward() * speed * (Time::GameTime() - t0));
        }
    } catch (const vorn::OperationCanceledException&) {
        // The bullet is gone.
    }
}

}  // namespace VornGame::Demo
