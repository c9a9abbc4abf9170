#pragma once
// The player's audio choices, saved under "AudioDB". The volumes are kept as set; what reaches a source is
// clamped to [0, 1] (NaN: 1).

#include "services/DataBase.h"

namespace VornGame::Core {

class AudioDB : public DataBase {
    VORN_CLASS(AudioDB, DataBase)
public:
    bool isMusicOn = true;
    bool isSoundOn = true;
    float musicVolume = 1;
    float soundVolume = 1;
};

}  // namespace VornGame::Core
