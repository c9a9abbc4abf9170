#pragma once
// Player records: plain serialisable classes derived from DataBase, whose registered public fields are what
// the save store keeps. A record can announce that it changed; nothing is written by that.

#include "platform/rt/Event.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"

namespace VornGame::Core {

class DataBase : public vorn::RefCounted {
    VORN_CLASS(DataBase, vorn::RefCounted)
public:
    // Records copy member-wise (Clone).
    using MemberwiseCopy = void;

    // Raised by DataChanged with the record; Engine::Reset clears it.
    static vorn::Event<DataBase&>& DataChangedEvent();

    void DataChanged() { DataChangedEvent().Raise(*this); }
    // A shallow member-wise copy: reference fields point to the same objects. The record's class must be
    // registered (VORN_TYPE).
    vorn::Ref<DataBase> Clone() const;
};

}  // namespace VornGame::Core
