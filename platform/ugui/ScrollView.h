#pragma once
// Virtualised scroll views: a scroll rect whose content holds one item object
// per row in sight (plus `margin` layout units beyond each edge of the
// viewport), made from `itemTemplate` and reused for other rows as the list
// scrolls. The owner answers three callbacks: the number of rows, the size of
// a row (none: every row has `defaultItemSize`, or the template's size) and
// the contents of an item that is about to show a row.
//
//   view->SetItemCountFunc([&] { return int(rows.size()); });
//   view->SetItemSizeFunc([&](int i) { return glm::vec2(300, rows[i].tall ? 180 : 100); });
//   view->SetUpdateFunc([&](int i, RectTransform& item) { ... show rows[i] ... });
//   view->UpdateData(false);  // one rebuild in the next frame
//
// Rows run from the content's top edge down (Vertical) or from its left edge
// to the right (Horizontal); the content is sized to hold them all, and its
// pivot should sit on that edge. Row starts are prefix sums in a Fenwick tree
// (RowPositions), so finding the rows in sight costs O(log N) whatever N.
//
// Sizes along the axis are clamped to [kMinRowSize, kMaxRowSize] (NaN and
// negative sizes count as 0 first), so a bad size callback can never put
// every row in sight; cross sizes to [0, kMaxRowSize].
//
// ScrollView measures every row at a full refresh. ScrollViewEx measures a
// row only when it comes near the viewport; until then it counts as
// `defaultItemSize`, and when rows above the first row in sight turn out to
// have another size the content moves so that what is in sight stays put.
//
// Refreshes: UpdateData re-reads the count and every size and updates every
// live item; UpdateDataIncrementally takes rows added or removed at the end
// and updates only items of rows newly in sight. With `immediately` the work
// is done within the call; without it, refreshes are coalesced into one
// rebuild in the next frame, run by a frame routine of the view (a full one
// when any of them was full). Until that rebuild, rows past the current count
// are never handed to the update callback.
//
// Callbacks run on the main thread. A failing count or size callback is logged
// and leaves the view as it was; a failing update callback is logged and the
// other items still update. A refresh asked for from inside a callback is run
// after the current one, in the next frame.

#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Routine.h"
#include "platform/rt/Enum.h"
#include "platform/ugui/RowPositions.h"
#include "platform/ugui/ScrollRect.h"

namespace vorn::ugui {

enum class ScrollLayout { Vertical, Horizontal };
VORN_ENUM(ScrollLayout, Vertical, Horizontal)

class ScrollView : public ScrollRect {
    VORN_CLASS(ScrollView, ScrollRect)
public:
    using UpdateFunc = std::function<void(int index, engine::RectTransform& item)>;
    using SizeFunc = std::function<glm::vec2(int index)>;
    using CountFunc = std::function<int()>;

    static constexpr float kMinRowSize = 1.0f;
    static constexpr float kMaxRowSize = 1.0e6f;

    ScrollView();
    ~ScrollView() override;

    // Copied for every item; hidden when the view wakes if it lies below the view.
    Ref<engine::RectTransform> itemTemplate;
    // The size of a row without a size callback (and ScrollViewEx's estimate);
    // zero: the template's size.
    glm::vec2 defaultItemSize{0.0f};
    ScrollLayout layout = ScrollLayout::Vertical;
    // Layout units beyond each edge of the viewport whose rows also get items.
    float margin = 50.0f;

    void SetUpdateFunc(UpdateFunc fn) { updateFunc_ = std::move(fn); }
    void SetItemSizeFunc(SizeFunc fn) { sizeFunc_ = std::move(fn); }
    void SetItemCountFunc(CountFunc fn) { countFunc_ = std::move(fn); }

    void UpdateData(bool immediately = true);
    void UpdateDataIncrementally(bool immediately = true);
    // Brings the row (clamped to the rows there are) to the start of the
    // viewport, or as near as the content's end allows; a pending refresh is
    // done first. Nothing happens without rows.
    void ScrollTo(int index);

    // Lays the items out for the content's current position now (the view
    // does so in its late update, after the scroll rect moved the content).
    void RefreshVisibleItems();

    // Rows as of the last rebuild.
    int RowCount() const { return rows_.Count(); }
    // Items showing a row.
    int LiveItemCount() const { return static_cast<int>(live_.size()); }
    // Item objects made so far (showing a row or waiting for one).
    int ItemObjectCount() const { return static_cast<int>(live_.size() + pool_.size()); }
    // The first row whose span meets the viewport; -1 when none does.
    int FirstRowInSight() const;
    // Rows that have items, in order.
    std::vector<int> LiveRows() const;
    // The item showing the row, or none.
    Ref<engine::RectTransform> ItemOf(int row) const;
    // Along the scroll axis, from the content's top (left) edge.
    float RowStart(int row) const { return static_cast<float>(rows_.Start(row)); }
    float RowSize(int row) const { return rows_.Size(row); }
    float ContentLength() const { return static_cast<float>(rows_.Total()); }
    // How far the viewport's start lies past the content's start.
    float ScrollOffset() const;
    bool IsRefreshPending() const { return pending_ != Pending::None; }

protected:
    // Whether rows are measured only near the viewport.
    virtual bool MeasuresLazily() const { return false; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    enum class Pending { None, Incremental, Full };
    struct Live {
        int row;
        Ref<engine::RectTransform> item;
    };
    struct Window {
        double start = 0, end = 0;  // in sight, without the margin
    };

    void Request(Pending kind, bool immediately);
    void StartPendingRoutine();
    engine::Routine RunPending();
    void RunRefresh(Pending kind);
    bool Rebuild(bool full);
    // Lays out the items; with `updateAll` every live item is updated again.
    void Layout(bool updateAll);
    void MeasureNearWindow(Window& window);
    Window CurrentWindow() const;
    void MoveContentBy(double delta);
    void ResizeContent();
    glm::vec2 DefaultSize() const;
    // The live row count: the count callback while a refresh is pending.
    int RowLimit();
    bool ReadCount(int& count);
    bool Measure(int row, glm::vec2& size);
    Ref<engine::RectTransform> TakeItem();
    void ReleaseItem(Ref<engine::RectTransform> item);
    void CallUpdate(int row, engine::RectTransform& item);

    UpdateFunc updateFunc_;
    SizeFunc sizeFunc_;
    CountFunc countFunc_;

    RowPositions rows_;
    std::vector<float> cross_;
    std::vector<unsigned char> measured_;  // ScrollViewEx
    std::vector<Live> live_;               // by row
    std::vector<Ref<engine::RectTransform>> pool_;
    Pending pending_ = Pending::None;
    engine::Routine routine_;
    bool inLayout_ = false;
    bool layoutDirty_ = true;
    Window lastWindow_;
    glm::vec2 lastViewSize_{-1.0f};
};

class ScrollViewEx : public ScrollView {
    VORN_CLASS(ScrollViewEx, ScrollView)
public:
    ScrollViewEx();
    ~ScrollViewEx() override;

protected:
    bool MeasuresLazily() const override { return true; }
};

}  // namespace vorn::ugui
