// Removing handlers from an Event: equal actions and scoped connections.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/rt/Event.h"

namespace {

// Free functions such as Shout cannot capture anything, so handlers reach the log of the running
// test through this pointer.
std::vector<std::string>* seen = nullptr;

void Shout(int v) { seen->push_back("shout" + std::to_string(v)); }
void Whisper(int v) { seen->push_back("whisper" + std::to_string(v)); }

// Two methods with the same signature let the tests tell actions apart by method as well as by
// target.
struct Listener {
    std::string name;
    void Hear(int v) { seen->push_back(name + std::to_string(v)); }
    void Other(int v) { seen->push_back(name + "-other" + std::to_string(v)); }
};

// Each test gets a fresh log. The global pointer is set before the test body and cleared after it,
// so it never points at the log of a finished test.
class Events : public ::testing::Test {
protected:
    void SetUp() override { seen = &log; }
    void TearDown() override { seen = nullptr; }
    std::vector<std::string> log;
};

using IntAction = vorn::Action<int>;

TEST_F(Events, ActionsAreEqualByTargetAndOperation) {
    Listener a{"a"}, b{"b"};
    // The table takes two copies of this action, which must compare equal, while two callables
    // written separately with the same body must not. For callables it is the origin that counts,
    // not the code.
    auto lambda = IntAction([](int) {});
    struct Case {
        const char* name;
        IntAction x, y;
        bool equal;
    };
    const Case cases[] = {
        {"same free function", IntAction(&Shout), IntAction(&Shout), true},
        {"other free function", IntAction(&Shout), IntAction(&Whisper), false},
        {"same target and method", IntAction(&a, &Listener::Hear), IntAction(&a, &Listener::Hear), true},
        {"other target", IntAction(&a, &Listener::Hear), IntAction(&b, &Listener::Hear), false},
        {"other method", IntAction(&a, &Listener::Hear), IntAction(&a, &Listener::Other), false},
        {"a callable and its copy", lambda, lambda, true},
        {"two callables of one body", IntAction([](int) {}), IntAction([](int) {}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.x == c.y, c.equal) << c.name;
}

TEST_F(Events, RemoveTakesOffTheLastEqualActionOnly) {
    vorn::Event<int> ev;
    Listener a{"a"}, b{"b"};
    ev.Add(IntAction(&a, &Listener::Hear));
    ev.Add(IntAction(&Shout));
    ev.Add(IntAction(&b, &Listener::Hear));
    ev.Add(IntAction(&a, &Listener::Hear));
    // Added as a bare callable with no token kept, so nothing below can remove it; it shows that
    // the removals leave unrelated handlers alone.
    ev.Add([](int v) { seen->push_back("plain" + std::to_string(v)); });

    EXPECT_TRUE(ev.Remove(IntAction(&a, &Listener::Hear)));  // the fourth, not the first
    EXPECT_FALSE(ev.Remove(IntAction(&Whisper)));            // never added
    EXPECT_FALSE(ev.Remove(IntAction(&b, &Listener::Other)));
    ev(1);
    // a1 comes first, which proves that the later of the two equal entries was removed. Had the
    // first one gone, the order would be shout1, b1, a1.
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "shout1", "b1", "plain1"}));

    EXPECT_TRUE(ev.Remove(IntAction(&a, &Listener::Hear)));
    EXPECT_FALSE(ev.Remove(IntAction(&a, &Listener::Hear)));
    // Shout, the handler of b and the plain callable remain.
    EXPECT_EQ(ev.Count(), 3u);
}

TEST_F(Events, AConnectionRemovesItsHandlerWhenItsOwnerGoes) {
    vorn::Event<int> ev;
    ev.Add([](int v) { seen->push_back("kept" + std::to_string(v)); });
    {
        struct Owner {
            vorn::Connection connection;
        };
        auto owner = std::make_unique<Owner>();
        // The connection is stored in the owner, so destroying the owner is all it takes to remove
        // the handler.
        owner->connection = ev.Connect([](int v) { seen->push_back("owned" + std::to_string(v)); });
        EXPECT_TRUE(owner->connection.Connected());
        ev(1);
        owner.reset();
    }
    ev(2);
    EXPECT_EQ(log, (std::vector<std::string>{"kept1", "owned1", "kept2"}));

    // Moved connections keep their handler; assigning over one removes the old handler.
    vorn::Connection c = ev.Connect([](int v) { seen->push_back("first" + std::to_string(v)); });
    // After the move only the target controls the handler. If the source still counted as
    // connected, its destruction would remove a handler it no longer owns.
    vorn::Connection moved = std::move(c);
    EXPECT_FALSE(c.Connected());
    // The old handler must be removed by the assignment itself, since no other connection to it is
    // left; first3 is therefore missing from the log below.
    moved = ev.Connect([](int v) { seen->push_back("second" + std::to_string(v)); });
    log.clear();
    ev(3);
    EXPECT_EQ(log, (std::vector<std::string>{"kept3", "second3"}));
}

TEST_F(Events, AConnectionThatOutlivesItsEventDoesNothing) {
    vorn::Connection c;
    {
        vorn::Event<int> ev;
        c = ev.Connect([](int) {});
        EXPECT_TRUE(c.Connected());
    }
    // The connection notices that the event is gone, so its own destructor at the end of the test
    // has nothing to reach either.
    EXPECT_FALSE(c.Connected());
    c.Disconnect();  // no event to reach: nothing happens
}

TEST_F(Events, AnOwnerThatGoesDuringARaiseIsNotCalledLaterInIt) {
    struct Owner {
        std::string name;
        vorn::Connection connection;
    };
    vorn::Event<int> ev;
    auto late = std::make_unique<Owner>(Owner{"late", {}});
    ev.Add([&](int v) {
        seen->push_back("first" + std::to_string(v));
        // On the second raise the pointer is already null and the reset does nothing.
        late.reset();  // an earlier handler destroys the owner of a later one
    });
    // Captures its owner by pointer, as members do: called after the owner went, it reads freed memory.
    Owner* owner = late.get();
    late->connection = ev.Connect([owner](int v) { seen->push_back(owner->name + std::to_string(v)); });
    ev.Add([](int v) { seen->push_back("last" + std::to_string(v)); });
    ev(1);
    ev(2);
    // No entry starts with late, although that handler was connected when the first raise began. A
    // raise has to check each handler again just before calling it.
    EXPECT_EQ(log, (std::vector<std::string>{"first1", "last1", "first2", "last2"}));
}

TEST_F(Events, AHandlerMayDisconnectItselfAndTheEventDuringARaise) {
    auto ev = std::make_unique<vorn::Event<int>>();
    vorn::Connection self;
    self = ev->Connect([&](int v) {
        seen->push_back("once" + std::to_string(v));
        // The handler takes itself off while it is still running, so the callable has to stay
        // alive until it returns. The connection is captured by reference because it is assigned
        // only after the lambda is made.
        self.Disconnect();
    });
    ev->Add([](int v) { seen->push_back("always" + std::to_string(v)); });
    (*ev)(1);
    (*ev)(2);
    EXPECT_EQ(log, (std::vector<std::string>{"once1", "always1", "always2"}));

    // Raising and clearing, a handler may destroy the event itself.
    ev->Add([&](int) { ev.reset(); });
    // The event is destroyed while its own RaiseAndClear is still on the stack, so nothing that
    // runs after the handler may touch its members.
    ev->RaiseAndClear(3);
    EXPECT_EQ(ev, nullptr);
}

// Every way of taking a handler off, done by an earlier handler of the same raise: the handler taken off
// is not called in it (its owner may be gone), the others are, and one added meanwhile waits for the next.
TEST_F(Events, AHandlerTakenOffDuringARaiseIsNotCalledInIt) {
    struct Owner {
        std::string name;
        vorn::Connection connection;
    };
    struct Case {
        const char* how;
        // Takes the victim off; `token` is what Add returned for it, `owner` holds its connection.
        std::function<void(vorn::Event<int>&, vorn::Event<int>::Token, std::unique_ptr<Owner>&)> drop;
    };
    // Static, so the lambdas in the table can name it without a capture; its address serves as the
    // key.
    static int key;
    const Case cases[] = {
        {"its connection's owner goes", [](auto&, auto, auto& owner) { owner.reset(); }},
        {"its connection disconnects", [](auto&, auto, auto& owner) { owner->connection.Disconnect(); }},
        {"by token", [](auto& ev, auto token, auto&) { ev.Remove(token); }},
        {"by key", [](auto& ev, auto, auto&) { ev.RemoveKey(&key); }},
        {"by equal action", [](auto& ev, auto, auto&) { ev.Remove(IntAction(&Whisper)); }},
        {"cleared", [](auto& ev, auto, auto&) { ev.Clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        log.clear();
        vorn::Event<int> ev;
        auto owner = std::make_unique<Owner>(Owner{"victim", {}});
        // Kept apart from the unique_ptr because some cases reset that one. Once the owner is gone
        // this pointer dangles, so a wrong call to the victim would read freed memory.
        Owner* raw = owner.get();
        const bool cleared = std::string(c.how) == "cleared";
        vorn::Event<int>::Token token = 0;
        // Added first so that it runs before the victim. It captures by reference, because the
        // token is assigned only after this handler has been added.
        ev.Add([&](int v) {
            seen->push_back("first" + std::to_string(v));
            c.drop(ev, token, owner);
            // Only the first raise adds this handler, otherwise each raise would add another. It
            // comes after the drop, so that clearing the event does not take it off as well.
            if (v == 1) ev.Add([](int w) { seen->push_back("late" + std::to_string(w)); });
        });
        ev.Add([](int v) { seen->push_back("bystander" + std::to_string(v)); });
        const std::string how = c.how;
        // The way of adding has to match the way of removing. The token stays 0 where the case
        // does not use it.
        if (how == "by key") {
            token = ev.Add(&key, [raw](int v) { seen->push_back(raw->name + std::to_string(v)); });
        } else if (how == "by equal action") {
            ev.Add(IntAction(&Whisper));
        } else if (how.starts_with("its connection")) {
            owner->connection = ev.Connect([raw](int v) { seen->push_back(raw->name + std::to_string(v)); });
        } else {
            token = ev.Add([raw](int v) { seen->push_back(raw->name + std::to_string(v)); });
        }
        ev.Add([](int v) { seen->push_back("last" + std::to_string(v)); });
        ev(1);
        // Clearing also takes off the bystander and the last handler, so the first raise ends
        // after the handler that is already running. On the second raise only the one added after
        // the clear is left, giving late2.
        if (cleared)
            EXPECT_EQ(log, (std::vector<std::string>{"first1"}));
        else
            EXPECT_EQ(log, (std::vector<std::string>{"first1", "bystander1", "last1"}));
        log.clear();
        // The drop runs again here with the victim already gone and must simply find nothing to
        // do.
        ev(2);
        if (cleared)
            EXPECT_EQ(log, (std::vector<std::string>{"late2"}));
        else
            EXPECT_EQ(log, (std::vector<std::string>{"first2", "bystander2", "last2", "late2"}));
    }
}

// A handler that takes itself off or another one off skips nobody else; with one handler the raise is the
// same.
TEST_F(Events, TakingOneOffDuringARaiseSkipsNoOther) {
    vorn::Event<int> ev;
    // Declared ahead of the handlers, which capture them by reference and read them only during
    // the raise, when both have been assigned.
    vorn::Event<int>::Token self = 0, later = 0;
    self = ev.Add([&](int v) {
        seen->push_back("once" + std::to_string(v));
        ev.Remove(self);
    });
    ev.Add([&](int v) {
        seen->push_back("b" + std::to_string(v));
        ev.Remove(later);
    });
    ev.Add([](int v) { seen->push_back("c" + std::to_string(v)); });
    later = ev.Add([](int v) { seen->push_back("removed" + std::to_string(v)); });
    ev(1);
    ev(2);
    // Removing the current handler must not make the raise step over b, and c still runs although
    // the one behind it was taken off. The second removal of that token by b changes nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"once1", "b1", "c1", "b2", "c2"}));

    log.clear();
    vorn::Event<int> single;
    single.Add([&](int v) {
        seen->push_back("single" + std::to_string(v));
        // Adds to the event while its only handler is running; the new one must wait, so the log
        // holds a single entry.
        single.Add([](int w) { seen->push_back("added" + std::to_string(w)); });
    });
    single(1);
    EXPECT_EQ(log, (std::vector<std::string>{"single1"}));
}

// An event is moved, never copied: a copy would hold handlers whose connections reach the original only.
TEST_F(Events, AMovedEventKeepsItsConnections) {
    static_assert(!std::is_copy_constructible_v<vorn::Event<int>>);
    static_assert(!std::is_copy_assignable_v<vorn::Event<int>>);
    vorn::Event<int> ev;
    vorn::Connection c = ev.Connect([](int v) { seen->push_back("connected" + std::to_string(v)); });
    ev.Add([](int v) { seen->push_back("plain" + std::to_string(v)); });
    // The connection was made through the old object. It must follow the handlers to the new one,
    // or the Disconnect below would leave connected2 in the log.
    vorn::Event<int> moved = std::move(ev);
    moved(1);
    c.Disconnect();
    moved(2);
    EXPECT_EQ(log, (std::vector<std::string>{"connected1", "plain1", "plain2"}));
}

}  // namespace
