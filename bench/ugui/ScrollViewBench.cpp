// The virtualised scroll views as a list of N rows meets them (N = 1,000, 50,000, 1,000,000), rows of
// 50 to 150 units in a 400 x 1000 viewport, items showing "row <index>" in a text:
//   FullRefresh    UpdateData(true): "size_calls" per refresh (N for the plain view, about the rows in sight
//                  for the extended one) and "live" items after it;
//   ScrollViewport the content moved by one viewport and the items laid out again ("live" afterwards);
//   ScrollToRandom ScrollTo a random row;
//   AppendRow      one row appended and taken away again, each an incremental refresh at once.
// "vs_1k" is the time against the same benchmark with 1,000 rows in this run: flat in N is near 1.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>

#include <unistd.h>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/rt/Module.h"
#include "platform/ugui/Canvas.h"
#include "platform/ugui/Graphic.h"
#include "platform/ugui/ScrollView.h"

VORN_MODULE("Bench.Ugui");

namespace {

namespace fs = std::filesystem;
using namespace vorn;
using namespace vorn::engine;
using namespace vorn::ugui;

struct EngineScope {
    fs::path dir = fs::temp_directory_path() / ("vorn-bench-ugui-" + std::to_string(getpid()));
    EngineScope() {
        fs::create_directories(dir / "app");
        Engine::Start({(dir / "app").string(), (dir / "data").string()});
        Screen::SetResolution(1080, 1920);
    }
    ~EngineScope() {
        Engine::Shutdown();
        fs::remove_all(dir);
    }
};

Ref<RectTransform> Rect(const std::string& name, Transform* parent, glm::vec2 size) {
    auto obj = MakeRef<SceneObject>(name, true);
    auto rect = RefCast<RectTransform>(obj->GetTransform());
    if (parent) rect->SetParent(parent, false);
    rect->SetAnchorMin({0, 1});
    rect->SetAnchorMax({0, 1});
    rect->SetPivot({0, 1});
    rect->SetSizeDelta(size);
    return rect;
}

// One list of `rows` rows on a fresh canvas; counts size calls.
struct List {
    Ref<SceneObject> canvas;
    Ref<ScrollView> view;
    std::vector<float> heights;
    long sizeCalls = 0;

    List(int rows, bool extended) {
        canvas = MakeRef<SceneObject>("Canvas", true);
        canvas->AddComponent<Canvas>();
        auto rect = Rect("List", canvas->GetTransform().Get(), {400, 1000});
        auto content = Rect("Content", rect.Get(), {0, 0});
        content->SetAnchorMax({1, 1});
        auto item = Rect("Item", rect.Get(), {400, 100});
        Rect("Text", item.Get(), {400, 100})->GetSceneObject()->AddComponent<Text>();
        item->GetSceneObject()->SetActive(false);
        view = extended ? Ref<ScrollView>(rect->GetSceneObject()->AddComponent<ScrollViewEx>())
                        : rect->GetSceneObject()->AddComponent<ScrollView>();
        view->content = content;
        view->itemTemplate = item;
        view->horizontal = false;
        view->movementType = MovementType::Unrestricted;
        std::mt19937 random(7);
        heights.resize(std::size_t(rows));
        for (auto& h : heights) h = float(50 + random() % 101);
        view->SetItemCountFunc([this] { return int(heights.size()); });
        view->SetItemSizeFunc([this](int i) {
            ++sizeCalls;
            return glm::vec2(400, heights[std::size_t(i)]);
        });
        view->SetUpdateFunc(
            [](int i, RectTransform& it) { it.GetChild(0)->GetComponent<Text>()->text = "row " + std::to_string(i); });
        view->UpdateData(true);
    }
    ~List() { Object::DestroyImmediate(canvas); }

    void ScrollBy(float delta) {
        auto p = view->content->AnchoredPosition();
        p.y += delta;
        if (p.y + 1000 > view->ContentLength()) p.y = 0;  // past the end: back to the top
        view->content->SetAnchoredPosition(p);
        view->RefreshVisibleItems();
    }
};

// Seconds per iteration of each benchmark with 1,000 rows, for the "vs_1k" ratios.
std::map<std::string, double>& Baselines() {
    static std::map<std::string, double> b;
    return b;
}

void Finish(benchmark::State& state, const std::string& name, double seconds, const List& list) {
    const double perIteration = seconds / double(state.iterations());
    if (state.range(0) == 1000) Baselines()[name] = perIteration;
    if (auto it = Baselines().find(name); it != Baselines().end()) state.counters["vs_1k"] = perIteration / it->second;
    state.counters["live"] = list.view->LiveItemCount();
}

template <class Body>
void Timed(benchmark::State& state, const std::string& name, List& list, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    Finish(state, name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), list);
}

void FullRefresh(benchmark::State& state, bool extended) {
    List list(int(state.range(0)), extended);
    list.view->ScrollTo(int(state.range(0) / 2));
    list.sizeCalls = 0;
    Timed(state, extended ? "full_ex" : "full", list, [&] { list.view->UpdateData(true); });
    state.counters["size_calls"] = double(list.sizeCalls) / double(state.iterations());
}

void ScrollViewport(benchmark::State& state, bool extended) {
    List list(int(state.range(0)), extended);
    Timed(state, extended ? "scroll_ex" : "scroll", list, [&] { list.ScrollBy(1000); });
}

void ScrollToRandom(benchmark::State& state, bool extended) {
    List list(int(state.range(0)), extended);
    std::mt19937 random(11);
    const int rows = int(state.range(0));
    Timed(state, extended ? "scroll_to_ex" : "scroll_to", list, [&] { list.view->ScrollTo(int(random() % rows)); });
}

void AppendRow(benchmark::State& state, bool extended) {
    List list(int(state.range(0)), extended);
    Timed(state, extended ? "append_ex" : "append", list, [&] {
        list.heights.push_back(80);
        list.view->UpdateDataIncrementally(true);
        list.heights.pop_back();
        list.view->UpdateDataIncrementally(true);
    });
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(1000)->Arg(50000)->Arg(1000000)->Unit(benchmark::kMicrosecond); }

BENCHMARK_CAPTURE(FullRefresh, plain, false)->Apply(Sizes);
BENCHMARK_CAPTURE(FullRefresh, extended, true)->Apply(Sizes);
BENCHMARK_CAPTURE(ScrollViewport, plain, false)->Apply(Sizes);
BENCHMARK_CAPTURE(ScrollViewport, extended, true)->Apply(Sizes);
BENCHMARK_CAPTURE(ScrollToRandom, plain, false)->Apply(Sizes);
BENCHMARK_CAPTURE(ScrollToRandom, extended, true)->Apply(Sizes);
BENCHMARK_CAPTURE(AppendRow, plain, false)->Apply(Sizes);
BENCHMARK_CAPTURE(AppendRow, extended, true)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    EngineScope engine;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
