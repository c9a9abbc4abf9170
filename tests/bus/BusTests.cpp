/*
 * Checks the order in which the message bus hands a message to its listeners, also when a listener
 * sends, registers or unregisters during a delivery. A table of cases drives one parameterized
 * test: it makes three listener groups, lets the case register callbacks that append to a trace,
 * runs the case's send and compares the trace. The bus is reached through static calls, so
 * listeners would outlast a test unless their groups drop them, which the test checks as well. A
 * separate test covers message fields and a throwing listener.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/bus/MessageBus.h"
#include "platform/rt/Module.h"

VORN_MODULE("Tests.Bus");

namespace {

using vorn::MakeRef;
using vorn::bus::ListenerGroup;
using vorn::bus::Message;
using vorn::bus::MessageBus;

class Ping : public Message {
    VORN_CLASS(Ping, Message)
};
class Pong : public Message {
    VORN_CLASS(Pong, Message)
};
// Derived from Ping: listeners of Ping must not see it.
class LoudPing : public Ping {
    VORN_CLASS(LoudPing, Ping)
};

}  // namespace

VORN_TYPE(Ping);
VORN_TYPE(Pong);
VORN_TYPE(LoudPing);

namespace {

// Each case registers listeners in groups, runs one send and expects the call trace.
struct OrderCase {
    const char* name;
    std::function<void(std::vector<ListenerGroup>& groups, std::vector<std::string>& trace)> setup;
    std::function<void()> send;
    std::vector<std::string> expected;
    // GoogleTest finds this by argument-dependent lookup and prints the case name for the
    // parameter.
    friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
};

class BusOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(BusOrder, DeliversInExpectedOrder) {
    const OrderCase& c = GetParam();
    std::vector<std::string> trace;
    {
        // Declared after the trace and destroyed before it, since the callbacks hold references to
        // it.
        std::vector<ListenerGroup> groups(3);
        c.setup(groups, trace);
        c.send();
    }
    EXPECT_EQ(trace, c.expected);
    // Groups leaving scope unregister everything.
    EXPECT_EQ(MessageBus::ListenerCount(vorn::rt::TypeOf<Ping>()), 0u);
    EXPECT_EQ(MessageBus::ListenerCount(vorn::rt::TypeOf<Pong>()), 0u);
}

auto Log(std::vector<std::string>& trace, std::string what) {
    // The label is copied because the callback outlives this call; the trace is only referenced.
    return [&trace, what](Message&) { trace.push_back(what); };
}

const OrderCase kOrderCases[] = {
    {"LastRegisteredFirst",
     [](auto& g, auto& t) {
         g[0].template AddListener<Ping>(Log(t, "a1"));
         g[1].template AddListener<Ping>(Log(t, "b1"));
         // Registered as a1, b1, a2 and called in exact reverse, so the order runs across groups
         // and not group by group.
         g[0].template AddListener<Ping>(Log(t, "a2"));
     },
     [] { MessageBus::Send(MakeRef<Ping>()); },
     {"a2", "b1", "a1"}},
    {"ExactRuntimeTypeOnly",
     [](auto& g, auto& t) {
         g[0].template AddListener<Ping>(Log(t, "ping"));
         g[0].template AddListener<LoudPing>(Log(t, "loud"));
         // Message is a base of LoudPing, yet this listener stays silent.
         g[0].template AddListener<Message>(Log(t, "any"));
     },
     [] {
         MessageBus::Send(MakeRef<LoudPing>());
         MessageBus::Send(MakeRef<Pong>());  // nobody listens: dropped
     },
     {"loud"}},
    {"NestedSendDeliveredFirst",
     [](auto& g, auto& t) {
         g[0].template AddListener<Pong>(Log(t, "pong-a"));
         g[0].template AddListener<Ping>(Log(t, "ping-first"));
         g[1].template AddListener<Ping>([&t](Message&) {
             t.push_back("ping-sends");
             // Send returns only after both Pong listeners ran, so their entries fall between
             // ping-sends and ping-after, and ping-first still waits.
             MessageBus::Send(MakeRef<Pong>());
             t.push_back("ping-after");
         });
         g[1].template AddListener<Pong>(Log(t, "pong-b"));
     },
     [] { MessageBus::Send(MakeRef<Ping>()); },
     {"ping-sends", "pong-b", "pong-a", "ping-after", "ping-first"}},
    {"RemoveAllDuringDeliverySkipsNoOtherGroup",
     [](auto& g, auto& t) {
         g[0].template AddListener<Ping>(Log(t, "a1"));
         g[1].template AddListener<Ping>(Log(t, "b1"));
         g[2].template AddListener<Ping>(Log(t, "c-removed"));  // removed before its turn
         g[2].template AddListener<Ping>([&t, &g](Message&) {
             t.push_back("c-removes");
             // The first send gives b2, c-removes, b1, a1; the second, with this group empty,
             // gives b2, b1, a1.
             g[2].RemoveAllListeners();
         });
         g[1].template AddListener<Ping>(Log(t, "b2"));
     },
     [] {
         MessageBus::Send(MakeRef<Ping>());
         MessageBus::Send(MakeRef<Ping>());
     },
     {"b2", "c-removes", "b1", "a1", "b2", "b1", "a1"}},
    {"ListenerAddedDuringDeliveryWaitsForNextSend",
     [](auto& g, auto& t) {
         g[0].template AddListener<Ping>([&t, &g](Message&) {
             t.push_back("adds");
             // The count check keeps the second send from registering another one. Being the
             // newest, "late" then runs ahead of "adds".
             if (g[1].Count() == 0) g[1].template AddListener<Ping>(Log(t, "late"));
         });
     },
     [] {
         MessageBus::Send(MakeRef<Ping>());
         MessageBus::Send(MakeRef<Ping>());
     },
     {"adds", "late", "adds"}},
    {"GroupRemovalStopsDelivery",
     [](auto& g, auto& t) {
         g[0].template AddListener<Ping>(Log(t, "a"));
         g[1].template AddListener<Ping>(Log(t, "b"));
         g[1].RemoveAllListeners();
         g[1].template AddListener<Pong>(Log(t, "b-pong"));  // the group stays usable
     },
     [] {
         MessageBus::Send(MakeRef<Ping>());
         MessageBus::Send(MakeRef<Pong>());
     },
     {"a", "b-pong"}},
};

// The case name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Bus, BusOrder, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

class Tips : public Message {
    VORN_CLASS(Tips, Message)
public:
    std::string text;
};

TEST(Bus, ListenerSeesFieldsAndItsExceptionReachesTheSender) {
    ListenerGroup group;
    std::string seen;
    group.AddListener<Tips>([&](Message& m) {
        auto& tips = dynamic_cast<Tips&>(m);
        seen = tips.text;
        // Thrown after the text is stored, so seen holds "fail" when the sender catches it.
        if (tips.text == "fail") throw vorn::InvalidOperationException("listener failed");
    });
    auto msg = MakeRef<Tips>();
    msg->text = "hello";
    MessageBus::Send(msg);
    EXPECT_EQ(seen, "hello");
    msg = MakeRef<Tips>();
    msg->text = "fail";
    EXPECT_THROW(MessageBus::Send(msg), vorn::InvalidOperationException);
    // The bus is unharmed by the throw.
    msg->text = "again";
    // Sends the same message object a second time, with its text changed.
    MessageBus::Send(msg);
    EXPECT_EQ(seen, "again");
}

}  // namespace

VORN_TYPE(Tips);
