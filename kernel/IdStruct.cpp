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
    return vorn::Format("ProcessMode: {0}, value: {1} time: {2}", ProcessMode, Value, Time);
}

}  // namespace VornGame
