#pragma once
// Records shared by the save-store tests and their worker process.

#include <cstdint>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/rt/Type.h"
#include "platform/save/SaveStore.h"

namespace SaveTests {

// One save of the loop: every field follows from (iteration, slot), so a torn value cannot pass Check().
class LoopRecord : public vorn::RefCounted {
    VORN_CLASS(LoopRecord, vorn::RefCounted)
    int iteration = 0;
    int slot = 0;
    std::string payload;
    std::uint64_t check = 0;

    static std::uint64_t Sum(int iteration, int slot, const std::string& payload) {
        std::uint64_t h =
            1469598103934665603ull ^ static_cast<std::uint64_t>(iteration) * 31 ^ static_cast<std::uint64_t>(slot);
        for (unsigned char c : payload) h = (h ^ c) * 1099511628211ull;
        return h;
    }
    void Make(int i, int s, std::size_t size) {
        iteration = i;
        slot = s;
        payload.assign(size, static_cast<char>('a' + i % 26));
        check = Sum(i, s, payload);
    }
    bool Check(std::size_t size) const {
        return payload.size() == size &&
               payload.find_first_not_of(static_cast<char>('a' + iteration % 26)) == std::string::npos &&
               check == Sum(iteration, slot, payload);
    }
};

// Saves its record under its key on every pause and on quit, as a data singleton does.
class PauseSaver : public vorn::engine::Behaviour {
    VORN_CLASS(PauseSaver, vorn::engine::Behaviour)
public:
    vorn::save::SaveStore* store = nullptr;
    std::string key;
    vorn::Ref<LoopRecord> record = vorn::MakeRef<LoopRecord>();

protected:
    void OnApplicationPause(bool paused) override {
        if (paused) store->Save(key, *record);
    }
    void OnApplicationQuit() override { store->Save(key, *record); }
};

}  // namespace SaveTests
