#include "kernel/IdStruct.h"

#include "platform/rt/Format.h"

namespace VornGame {

std::string IdStruct::ToString() const {
    return vorn::Format("process: {0}, time: {1}, value: {2}", Process, Time, Value);
}

std::string InstanceIdStruct::ToString() const {
    return vorn::Format("process: {0}, value: {1} time: {2}", Process, Value, Time);
}

std::string UnitIdStruct::ToString() const {
    // Fields of a packed struct are copied out: a reference to one may be misaligned.
    const unsigned processMode = ProcessMode, value = Value;
    const std::uint32_t time = Time;
    return vorn::Format("ProcessMode: {0}, value: {1} time: {2}", processMode, value, time);
}

}  // namespace VornGame
