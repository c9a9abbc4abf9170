/*
 * Shows a long list with few item objects by laying out just the rows near the viewport. A refresh
 * passes from Request, at once or through a routine one frame later, to Rebuild, which fills the
 * row sizes, and then to Layout, which gives items to the rows in the window. LateUpdate calls
 * Layout again when the window has moved. rows_ and cross_ have one entry per row and must change
 * together, as must measured_ when rows are measured lazily. live_ stays sorted by row, and items
 * that lose their row wait in pool_.
 */
#include "platform/ugui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "platform/engine/JsonMath.h"
#include "platform/rt/Console.h"
#include "platform/rt/Exception.h"

VORN_TYPE(vorn::ugui::ScrollView)
    .Field("itemTemplate", &vorn::ugui::ScrollView::itemTemplate)
    .Field("defaultItemSize", &vorn::ugui::ScrollView::defaultItemSize)
    .Field("layout", &vorn::ugui::ScrollView::layout)
    .Field("margin", &vorn::ugui::ScrollView::margin);
VORN_TYPE(vorn::ugui::ScrollViewEx);

namespace vorn::ugui {

using engine::RectTransform;

namespace {

// Along the axis: NaN and negatives count as 0, then [kMinRowSize, kMaxRowSize].
float ClampRowSize(float v) {
    // Written as a negated test because comparisons with NaN are false; std::clamp alone would let
    // NaN through and spoil the prefix sums.
    if (!(v > 0)) v = 0;
    return std::clamp(v, ScrollView::kMinRowSize, ScrollView::kMaxRowSize);
}
float ClampCrossSize(float v) {
    if (!(v > 0)) return 0;
    return std::min(v, ScrollView::kMaxRowSize);
}

// Runs a user callback; its failure is logged.
template <class F>
bool Guard(F&& fn) {
    // The result tells the caller whether fn finished, so each one can choose between giving up
    // and carrying on.
    try {
        fn();
        return true;
    } catch (...) {
        engine::Console::Exception(std::current_exception());
        return false;
    }
}

// Restores a flag on scope exit.
struct FlagScope {
    // The destructor writes false, not the former value, so scopes on one flag must not nest;
    // Layout returns early when its flag is already set.
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
    bool& flag;
};

}  // namespace

ScrollView::ScrollView() = default;
ScrollView::~ScrollView() = default;
ScrollViewEx::ScrollViewEx() = default;
ScrollViewEx::~ScrollViewEx() = default;

void ScrollView::Awake() {
    // The template lies in the scene to be copied, not shown.
    if (itemTemplate && itemTemplate->IsChildOf(GetTransform().Get())) itemTemplate->GetSceneObject()->SetActive(false);
}

// The dirty flag forces a layout even if the window has not moved. A refresh asked for while the
// view was inactive is still in pending_ and gets its routine here.
void ScrollView::OnEnable() {
    ScrollRect::OnEnable();
    layoutDirty_ = true;
    if (pending_ != Pending::None) StartPendingRoutine();
}

void ScrollView::OnDisable() {
    ScrollRect::OnDisable();
    // The routine stops with its owner; OnEnable starts it again.
    routine_ = {};
}

// Dropping the callbacks releases whatever they captured, and a late call finds none to run.
void ScrollView::OnDestroy() {
    updateFunc_ = nullptr;
    sizeFunc_ = nullptr;
    countFunc_ = nullptr;
    live_.clear();
    pool_.clear();
    pending_ = Pending::None;
}

void ScrollView::LateUpdate() {
    // The base class moves the content, so it must go first; otherwise the items would be laid out
    // for the previous position.
    ScrollRect::LateUpdate();
    if (!content) return;
    const Window w = CurrentWindow();
    if (layoutDirty_ || w.start != lastWindow_.start || w.end != lastWindow_.end) Layout(false);
}

// Refreshes ---------------------------------------------------------------

void ScrollView::UpdateData(bool immediately) { Request(Pending::Full, immediately); }

void ScrollView::UpdateDataIncrementally(bool immediately) { Request(Pending::Incremental, immediately); }

void ScrollView::Request(Pending kind, bool immediately) {
    // The order None, Incremental, Full makes max keep the stronger kind: an incremental request
    // on top of a pending full one stays full.
    const Pending folded = std::max(pending_, kind);
    // Inside Layout even an immediate request is put off, because a rebuild would change the rows
    // that are being laid out.
    if (!immediately || inLayout_) {
        pending_ = folded;
        StartPendingRoutine();
        return;
    }
    // A deferred refresh waiting for the next frame is done now, with this one.
    pending_ = Pending::None;
    RunRefresh(folded);
}

void ScrollView::StartPendingRoutine() {
    // A running routine picks up the new request in its own loop. An inactive view keeps pending_
    // set until OnEnable.
    if (routine_.IsRunning() || !IsActiveAndEnabled()) return;
    routine_ = StartRoutine(RunPending());
}

engine::Routine ScrollView::RunPending() {
    // A refresh asked for during the rebuild waits for the frame after it.
    while (pending_ != Pending::None) {
        co_await engine::NextFrame{};
        // Cleared before the work, so that a request made meanwhile is kept for another turn of
        // the loop. It can be None already if an immediate refresh or ScrollTo did the work during
        // the wait.
        const Pending kind = std::exchange(pending_, Pending::None);
        if (kind != Pending::None) RunRefresh(kind);
    }
}

void ScrollView::RunRefresh(Pending kind) {
    if (kind == Pending::None) return;
    const bool full = kind == Pending::Full;
    // A failed rebuild skips the layout, so the present items stay as they are.
    if (Rebuild(full)) Layout(full);
}

bool ScrollView::ReadCount(int& count) {
    count = 0;
    // Having no count callback is a valid empty list, not a failure.
    if (!countFunc_) return true;
    if (!Guard([&] { count = countFunc_(); })) return false;
    if (count < 0) count = 0;
    return true;
}

glm::vec2 ScrollView::DefaultSize() const {
    glm::vec2 size = defaultItemSize;
    // Only a size of zero on both axes falls back to the template. {300, 0} is used as it stands,
    // which in a vertical list gives rows of the minimum size 1.
    if (size == glm::vec2(0.0f) && itemTemplate) {
        const engine::Rect r = itemTemplate->GetRect();
        size = {r.width, r.height};
    }
    return size;
}

bool ScrollView::Measure(int row, glm::vec2& size) {
    if (!sizeFunc_) {
        size = DefaultSize();
        return true;
    }
    // When the callback throws, size keeps what it held, so callers must not use it after a false
    // result.
    return Guard([&] { size = sizeFunc_(row); });
}

bool ScrollView::Rebuild(bool full) {
    int count = 0;
    if (!ReadCount(count)) return false;
    // Index of the scroll axis in a vector; 1 - axis is the cross axis.
    const int axis = layout == ScrollLayout::Vertical ? 1 : 0;
    const glm::vec2 estimate = DefaultSize();
    const float estimateAlong = ClampRowSize(estimate[axis]), estimateCross = ClampCrossSize(estimate[1 - axis]);
    const bool lazy = MeasuresLazily();
    if (full) {
        if (lazy) {
            // Every row is an estimate again: keep the first row in sight where it is, not the offset.
            const Window w = CurrentWindow();
            // Example: rows measured at 180 with an estimate of 100 and the window at 1850. The
            // anchor is row 10, starting at 1800, and into is 50. After the fill row 10 starts at
            // 1000, so the content moves by 1000 + 50 - 1850 = -800 and the same row stays in
            // sight.
            const int anchor = rows_.Count() > 0 ? std::min(rows_.RowAt(std::max(0.0, w.start)), rows_.Count() - 1) : 0;
            const double into = rows_.Count() > 0 ? w.start - rows_.Start(anchor) : 0.0;
            rows_.Fill(count, estimateAlong);
            cross_.assign(static_cast<std::size_t>(count), estimateCross);
            measured_.assign(static_cast<std::size_t>(count), 0);
            if (w.start > 0 && anchor < count) MoveContentBy(rows_.Start(anchor) + into - w.start);
        } else {
            // Sizes are gathered in local vectors first, so a callback that fails halfway leaves
            // rows_ and cross_ untouched.
            std::vector<float> along(static_cast<std::size_t>(count)), cross(static_cast<std::size_t>(count));
            glm::vec2 size;
            for (int i = 0; i < count; ++i) {
                if (!Measure(i, size)) return false;
                along[static_cast<std::size_t>(i)] = ClampRowSize(size[axis]);
                cross[static_cast<std::size_t>(i)] = ClampCrossSize(size[1 - axis]);
            }
            rows_.Assign(std::move(along));
            cross_ = std::move(cross);
            measured_.clear();
        }
    } else {
        // Rows that exist already keep their sizes; their size callback is not asked again.
        const int old = rows_.Count();
        if (count <= old) {
            rows_.Truncate(count);
            cross_.resize(static_cast<std::size_t>(count));
            if (lazy) measured_.resize(static_cast<std::size_t>(count));
        } else {
            glm::vec2 size;
            for (int i = old; i < count; ++i) {
                if (lazy) {
                    rows_.Append(estimateAlong);
                    cross_.push_back(estimateCross);
                    measured_.push_back(0);
                    continue;
                }
                if (!Measure(i, size)) {
                    // Take back the rows added so far, so that both vectors return to their former
                    // length.
                    rows_.Truncate(old);
                    cross_.resize(static_cast<std::size_t>(old));
                    return false;
                }
                rows_.Append(ClampRowSize(size[axis]));
                cross_.push_back(ClampCrossSize(size[1 - axis]));
            }
        }
    }
    ResizeContent();
    return true;
}

// Geometry ----------------------------------------------------------------

ScrollView::Window ScrollView::CurrentWindow() const {
    // The viewport's corners are brought into the content's space, so scale and rotation between
    // the two are included. Distances run from the content's starting edge: with its top at 0 and
    // the view reaching from -500 down to -800, the window is 500 to 800. The start is negative
    // while the content is pulled past its beginning.
    Window w;
    auto view = ViewRect();
    if (!content || !view) return w;
    const engine::Rect cr = content->GetRect();
    const engine::Rect vr = view->GetRect();
    const glm::mat4 toContent = content->WorldToLocalMatrix() * view->LocalToWorldMatrix();
    float lo[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    float hi[2] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    const glm::vec2 corners[4] = {{vr.x, vr.y}, {vr.XMax(), vr.y}, {vr.x, vr.YMax()}, {vr.XMax(), vr.YMax()}};
    for (const auto& c : corners) {
        const glm::vec4 p = toContent * glm::vec4(c, 0.0f, 1.0f);
        for (int i = 0; i < 2; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }
    if (layout == ScrollLayout::Vertical) {
        w.start = static_cast<double>(cr.YMax()) - hi[1];
        w.end = static_cast<double>(cr.YMax()) - lo[1];
    } else {
        w.start = static_cast<double>(lo[0]) - cr.x;
        w.end = static_cast<double>(hi[0]) - cr.x;
    }
    return w;
}

float ScrollView::ScrollOffset() const { return static_cast<float>(CurrentWindow().start); }

void ScrollView::MoveContentBy(double delta) {
    if (!content || delta == 0) return;
    glm::vec2 p = content->AnchoredPosition();
    const glm::vec3 scale = content->LocalScale();
    if (layout == ScrollLayout::Vertical)
        p.y += static_cast<float>(delta * scale.y);
    else
        p.x -= static_cast<float>(delta * scale.x);
    content->SetAnchoredPosition(p);
}

void ScrollView::ResizeContent() {
    if (!content) return;
    const auto axis =
        layout == ScrollLayout::Vertical ? RectTransform::Axis::Vertical : RectTransform::Axis::Horizontal;
    const engine::Rect r = content->GetRect();
    const float total = static_cast<float>(rows_.Total());
    if ((axis == RectTransform::Axis::Vertical ? r.height : r.width) != total)
        content->SetSizeWithCurrentAnchors(axis, total);
}

int ScrollView::FirstRowInSight() const {
    const int n = rows_.Count();
    if (n == 0) return -1;
    const Window w = CurrentWindow();
    // The window may lie wholly before the first row or after the last one when the content is
    // dragged far out.
    if (w.end <= 0 || w.start >= rows_.Total()) return -1;
    const int row = rows_.RowAt(std::max(0.0, w.start));
    return row < n ? row : -1;
}

std::vector<int> ScrollView::LiveRows() const {
    std::vector<int> rows;
    rows.reserve(live_.size());
    for (auto& l : live_) rows.push_back(l.row);
    return rows;
}

Ref<RectTransform> ScrollView::ItemOf(int row) const {
    // The binary search relies on live_ being in ascending row order, which Layout produces.
    auto it = std::lower_bound(live_.begin(), live_.end(), row, [](const Live& l, int r) { return l.row < r; });
    return it != live_.end() && it->row == row ? it->item : Ref<RectTransform>();
}

// Items -------------------------------------------------------------------

int ScrollView::RowLimit() {
    // With 100 rows built and the callback now answering 80, the limit is 80. With 120 it stays
    // 100, because the later rows have no sizes yet. If the callback fails, the built count is
    // used.
    int limit = rows_.Count();
    // Rows removed since a refresh was asked for must not reach the update callback.
    if (pending_ != Pending::None) {
        int count = 0;
        if (ReadCount(count)) limit = std::min(limit, count);
    }
    return limit;
}

Ref<RectTransform> ScrollView::TakeItem() {
    while (!pool_.empty()) {
        Ref<RectTransform> item = std::move(pool_.back());
        pool_.pop_back();
        if (!item) continue;  // destroyed by someone else
        item->GetSceneObject()->SetActive(true);
        return item;
    }
    if (!itemTemplate || !content) {
        engine::Console::Error("ScrollView " + Name() + " has no item template");
        return {};
    }
    auto copy = engine::Object::Instantiate(itemTemplate->GetSceneObject(), content.Get());
    auto item = RefCast<RectTransform>(copy->GetTransform());
    // The copy is destroyed at once, or it would stay under the content without an owner.
    if (!item) {
        engine::Console::Error("ScrollView " + Name() + ": the item template has no RectTransform");
        engine::Object::Destroy(copy);
        return {};
    }
    // A copy of a template that Awake switched off may start inactive.
    copy->SetActive(true);
    return item;
}

// Items are hidden, not destroyed, and the pool is not trimmed, so the number of objects follows
// the largest range shown so far.
void ScrollView::ReleaseItem(Ref<RectTransform> item) {
    if (!item) return;
    item->GetSceneObject()->SetActive(false);
    pool_.push_back(std::move(item));
}

void ScrollView::CallUpdate(int row, RectTransform& item) {
    if (updateFunc_) Guard([&] { updateFunc_(row, item); });
}

// Replaces estimates by real sizes for the rows in the window and its margin, and leaves the
// updated window in w for the caller. A size that differs from its estimate shifts the rows after
// it, so other rows may come near and another pass is needed.
void ScrollView::MeasureNearWindow(Window& w) {
    // Each pass measures at least one row of a bounded range, so this ends;
    // the cap only guards against sizes that keep changing.
    for (int pass = 0; pass < 64; ++pass) {
        const int limit = RowLimit();
        if (limit == 0) return;
        const double a = std::max(0.0, w.start - margin), b = w.end + margin;
        if (b <= a) return;
        const int first = std::min(rows_.RowAt(a), limit);
        const int end = std::min(rows_.RowAt(b) + 1, limit);
        // The anchor is the first row in sight that was measured before: rows above it that change
        // move the content, so that it stays where the user saw it.
        int anchor = std::min(rows_.RowAt(std::max(0.0, w.start)), limit - 1);
        // If no row from here to the end of the range was measured before, the first row in sight
        // remains the anchor.
        for (int row = anchor; row < end; ++row)
            if (measured_[static_cast<std::size_t>(row)]) {
                anchor = row;
                break;
            }
        // Example: the anchor starts at 1000 and the window at 1040, so into is 40. If rows above
        // grow by 80, the anchor starts at 1080 and the content moves by 1080 + 40 - 1040 = 80.
        // into is negative when the anchor begins below the window's start.
        const double into = w.start - rows_.Start(anchor);
        const int axis = layout == ScrollLayout::Vertical ? 1 : 0;
        bool changed = false;
        for (int row = first; row < end; ++row) {
            auto r = static_cast<std::size_t>(row);
            if (measured_[r]) continue;
            // Marked before the callback runs, so a row whose callback fails is not asked again in
            // every pass and frame.
            measured_[r] = 1;
            glm::vec2 size;
            if (!Measure(row, size)) continue;  // logged; the estimate stays
            const float along = ClampRowSize(size[axis]);
            cross_[r] = ClampCrossSize(size[1 - axis]);
            // Only a new size along the axis shifts other rows; a new cross size alone needs no
            // further pass.
            if (along != rows_.Size(row)) {
                rows_.Set(row, along);
                changed = true;
            }
        }
        if (!changed) return;
        ResizeContent();
        // What is in sight stays put when rows above it changed size.
        if (w.start > 0) MoveContentBy(rows_.Start(anchor) + into - w.start);
        w = CurrentWindow();
    }
}

void ScrollView::Layout(bool updateAll) {
    // A nested call, such as RefreshVisibleItems from an update callback, must not touch live_
    // halfway through, so it only asks for a layout in a later late update.
    if (inLayout_) {
        layoutDirty_ = true;
        return;
    }
    FlagScope scope(inLayout_);
    Window w = CurrentWindow();
    // Must come before the range is chosen, since it can change both the row starts and the
    // window.
    if (MeasuresLazily()) MeasureNearWindow(w);
    const int limit = RowLimit();
    const double a = std::max(0.0, w.start - margin), b = w.end + margin;
    int first = 0, end = 0;
    if (limit > 0 && b > a) {
        first = std::min(rows_.RowAt(a), limit);
        // RowAt gives the row that holds b, which belongs to the range only if it starts before b.
        // With rows of 100, b = 350 gives end 4, while b = 300 gives end 3.
        end = rows_.RowAt(b);
        if (end < limit && rows_.Start(end) < b) ++end;
        end = std::min(end, limit);
    }

    // Items of rows that left the range go back to the pool first, so they can be reused at once.
    std::vector<Live> kept;
    kept.reserve(live_.size());
    for (auto& l : live_) {
        // An item destroyed elsewhere is dropped here, and its row gets a fresh one below.
        if (l.row >= first && l.row < end && l.item)
            kept.push_back(std::move(l));
        else
            ReleaseItem(std::move(l.item));
    }
    live_.clear();

    std::vector<Live> next;
    next.reserve(static_cast<std::size_t>(end - first));
    const bool vertical = layout == ScrollLayout::Vertical;
    // The start is looked up once and then advanced by each size, which saves a tree query per
    // row.
    double pos = first < end ? rows_.Start(first) : 0.0;
    std::size_t k = 0;
    std::vector<std::pair<int, Ref<RectTransform>>> toUpdate;
    for (int row = first; row < end; ++row) {
        Ref<RectTransform> item;
        bool fresh = false;
        // kept and the loop both run in ascending order, so one cursor is enough to match them.
        if (k < kept.size() && kept[k].row == row) {
            item = std::move(kept[k++].item);
        } else {
            item = TakeItem();
            fresh = true;
            // Without an item the later rows would fail as well; kept items not yet placed go back
            // to the pool after the loop.
            if (!item) break;
        }
        const float size = rows_.Size(row), cross = cross_[static_cast<std::size_t>(row)];
        // Anchors and pivot are fixed to the top left corner, so the position is the distance from
        // there: with rows of 100, row 3 of a vertical list sits at (0, -300).
        item->SetAnchorMin({0.0f, 1.0f});
        item->SetAnchorMax({0.0f, 1.0f});
        item->SetPivot({0.0f, 1.0f});
        if (vertical) {
            item->SetAnchoredPosition({0.0f, static_cast<float>(-pos)});
            item->SetSizeDelta({cross, size});
        } else {
            item->SetAnchoredPosition({static_cast<float>(pos), 0.0f});
            item->SetSizeDelta({size, cross});
        }
        pos += size;
        // Kept items already show their row and are updated only on a full refresh. The reference
        // is copied here because the next line moves it away.
        if (fresh || updateAll) toUpdate.emplace_back(row, item);
        next.push_back({row, std::move(item)});
    }
    for (; k < kept.size(); ++k) ReleaseItem(std::move(kept[k].item));
    live_ = std::move(next);
    lastWindow_ = w;
    // Cleared before the callbacks, so a layout asked for inside one of them sets it again and is
    // not lost.
    layoutDirty_ = false;
    // Callbacks last: the view is consistent whatever they do.
    for (auto& [row, item] : toUpdate)
        if (item) CallUpdate(row, *item);
}

void ScrollView::RefreshVisibleItems() { Layout(false); }

void ScrollView::ScrollTo(int index) {
    // Done first so that index refers to the new rows. If the rebuild fails, the old rows are
    // used.
    if (pending_ != Pending::None) RunRefresh(std::exchange(pending_, Pending::None));
    const int n = rows_.Count();
    if (n == 0 || !content) return;
    index = std::clamp(index, 0, n - 1);
    // Left-over velocity would carry the content away from the target in the next late update.
    StopMovement();
    Window w = CurrentWindow();
    if (MeasuresLazily()) {
        // Measure around the target with it at the top, so its start is known.
        MoveContentBy(rows_.Start(index) - w.start);
        w = CurrentWindow();
        MeasureNearWindow(w);
    }
    const double viewLength = w.end - w.start;
    // With rows totalling 1000 and a view of 300 the offset ends at 700, so a row starting at 900
    // appears further down the view. Rows shorter than the view give 0.
    const double maxOffset = std::max(0.0, rows_.Total() - viewLength);
    const double target = std::clamp(rows_.Start(index), 0.0, maxOffset);
    MoveContentBy(target - w.start);
    Layout(false);
}

}  // namespace vorn::ugui
