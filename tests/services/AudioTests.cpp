// Music and sound over the recorded mixer: clips from a real settings table, the music switch, one-shots a frame
// later, switches and volumes on the sources, the audio player's enable rule; and the record saved on pause and
// read back from the real store by a new process.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/media/AudioSource.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Time.h"
#include "platform/save/SaveStore.h"
#include "services/AudioClipSetting.h"
#include "services/AudioManager.h"
#include "services/AudioPlayer.h"
#include "services/SettingLoader.h"
#include "tests/services/ServicesTestSupport.h"

namespace VornServicesTests {
namespace {

using namespace VornGame::Core;
using vorn::MakeRef;
using vorn::Ref;
using vorn::engine::Engine;
using vorn::engine::SceneObject;
using vorn::engine::Time;
using vorn::media::AudioMixer;
using vorn::media::AudioSource;
using vorn::save::SaveStore;

// An 8-bit mono WAV at 1000 Hz.
std::string Wav(float seconds) {
    const auto n = static_cast<std::uint32_t>(seconds * 1000);
    std::string s;
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    s += "RIFF";
    put(36 + n, 4);
    s += "WAVEfmt ";
    put(16, 4);
    put(1, 2);     // PCM
    put(1, 2);     // mono
    put(1000, 4);  // samples a second
    put(1000, 4);  // bytes a second
    put(1, 2);
    put(8, 2);
    s += "data";
    put(n, 4);
    s.append(n, '\x80');
    return s;
}

constexpr const char* kClips = "Assets/Bundles/Settings/AudioClipSetting.asset";

class AudioTest : public PackageFixture {
protected:
    AudioTest() {
        content["Audio/bgm.wav"] = Wav(2);
        content["Audio/battle.wav"] = Wav(3);
        content["Audio/click.wav"] = Wav(0.25f);
        // "battle" twice: the first pair wins.
        content["Settings/AudioClipSetting.asset"] = R"({"type": "VornGame.Core.AudioClipSetting", "fields": {
            "audioClips": {"dic": [
                {"key": "bgm", "value": {"asset": "Assets/Bundles/Audio/bgm.wav"}},
                {"key": "battle", "value": {"asset": "Assets/Bundles/Audio/battle.wav"}},
                {"key": "click", "value": {"asset": "Assets/Bundles/Audio/click.wav"}},
                {"key": "battle", "value": {"asset": "Assets/Bundles/Audio/click.wav"}},
                {"key": "silent", "value": null}]}}})";
        bundles.push_back({{"name", "audio"}, {"include", {"Audio/**"}}, {"builtin", true}});
        bundles.push_back(
            {{"name", "settings"}, {"include", {"Settings/**"}}, {"builtin", true}, {"dependencies", {"audio"}}});
    }
    void SetUp() override {
        PackageFixture::SetUp();
        Await(SettingLoader::LoadAllAsync(kClips));
        AudioMixer::ClearOneShots();
    }
    static std::string ClipName(const Ref<AudioSource>& s) { return s->Clip() ? s->Clip()->Name() : ""; }
    static Ref<vorn::assets::AudioClip> Clip(const char* key) { return AudioClipSetting::Instance()->audioClips[key]; }
};

TEST_F(AudioTest, MusicSwitchesAtOnceAndSoundsPlayAsOneShotsTheNextFrame) {
    AudioManager& m = *AudioManager::Instance();
    m.PlayMusic("bgm");  // before the manager's first frame
    Ref<AudioSource> music = m.MusicSource();
    ASSERT_TRUE(music);
    EXPECT_FALSE(m.SoundSource()) << "only the music source is made";
    EXPECT_TRUE(music->Loop());
    EXPECT_EQ(ClipName(music), "bgm");
    EXPECT_EQ(music->PlayCount(), 1);
    Step(30);
    EXPECT_NEAR(music->PlaybackTime(), 0.5f, 1e-3);

    m.PlayMusic("bgm");
    EXPECT_EQ(music->PlayCount(), 1) << "the same clip is not restarted";
    EXPECT_NEAR(music->PlaybackTime(), 0.5f, 1e-3);
    m.PlayMusic("battle");
    EXPECT_EQ(ClipName(music), "battle") << "the first pair of the name";
    EXPECT_EQ(music->PlayCount(), 2);
    EXPECT_EQ(music->PlaybackTime(), 0);
    m.PlayMusic("unknown");
    m.PlayMusic("silent");
    EXPECT_EQ(ClipName(music), "battle");
    EXPECT_TRUE(music->IsPlaying());

    const int frame = Time::FrameCount();
    m.PlaySound("click");
    m.PlaySound("click");
    m.PlaySound("unknown");
    m.PlaySound(Clip("bgm"));
    m.PlaySound(Ref<vorn::assets::AudioClip>());
    EXPECT_TRUE(AudioMixer::OneShots().empty()) << "sounds wait a frame";
    Step(1);
    ASSERT_EQ(AudioMixer::OneShots().size(), 3u);
    const char* clips[] = {"click", "click", "bgm"};
    for (int i = 0; i < 3; ++i) {
        const auto& shot = AudioMixer::OneShots()[static_cast<std::size_t>(i)];
        EXPECT_EQ(shot.frame, frame + 1);
        EXPECT_EQ(shot.clip, clips[i]);
        EXPECT_EQ(shot.volume, 1);
        EXPECT_FALSE(shot.mute);
        EXPECT_EQ(shot.sourceName, "AudioManager");
    }
    Ref<AudioSource> sound = m.SoundSource();
    ASSERT_TRUE(sound);
    EXPECT_FALSE(sound->Loop());
    EXPECT_FALSE(sound->Clip()) << "one-shots leave the source's own clip alone";
    EXPECT_EQ(AudioMixer::Sources().size(), 2u);
    EXPECT_EQ(ClipName(music), "battle") << "sounds overlap the music";
}

TEST_F(AudioTest, SwitchesAndVolumesReachTheSourcesClamped) {
    AudioManager& m = *AudioManager::Instance();
    m.SetIsMusicOn(false);
    m.SetMusicVolume(0.4f);
    EXPECT_FALSE(m.MusicSource()) << "before the first frame only the record changes";
    EXPECT_FALSE(m.data->isMusicOn);
    m.PlayMusic("bgm");
    Ref<AudioSource> music = m.MusicSource();
    EXPECT_TRUE(music->Mute()) << "a source made before the first frame gets the record at once";
    EXPECT_FLOAT_EQ(music->Volume(), 0.4f);
    Step(1);
    Ref<AudioSource> sound = m.SoundSource();
    ASSERT_TRUE(sound) << "made on the first frame";
    EXPECT_FALSE(sound->Mute());
    EXPECT_EQ(sound->Volume(), 1);

    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct {
        float saved, applied;
    } cases[] = {{0.25f, 0.25f}, {2, 1}, {-1, 0}, {std::nanf(""), 1}, {inf, 1}, {-inf, 0}, {0, 0}};
    for (const auto& c : cases) {
        m.SetSoundVolume(c.saved);
        m.SetMusicVolume(c.saved);
        EXPECT_EQ(sound->Volume(), c.applied) << c.saved;
        EXPECT_EQ(music->Volume(), c.applied) << c.saved;
        EXPECT_TRUE(std::isnan(c.saved) ? std::isnan(m.SoundVolume()) : m.SoundVolume() == c.saved)
            << "the record keeps what was set";
    }

    m.SetIsMusicOn(true);
    m.SetIsSoundOn(false);
    m.SetSoundVolume(0.5f);
    EXPECT_FALSE(music->Mute());
    m.PlaySound("click");
    Step(1);
    ASSERT_EQ(AudioMixer::OneShots().size(), 1u);
    EXPECT_TRUE(AudioMixer::OneShots()[0].mute);
    EXPECT_EQ(AudioMixer::OneShots()[0].volume, 0.5f);
}

TEST_F(AudioTest, SavedVolumesOutsideTheRangeAreClampedWhenApplied) {
    auto saved = MakeRef<AudioDB>();
    saved->musicVolume = 5;
    saved->soundVolume = -2;
    saved->isSoundOn = false;
    SaveStore::Default().Save("AudioDB", *saved);
    AudioManager& m = *AudioManager::Instance();
    EXPECT_EQ(m.MusicVolume(), 5);
    Step(1);
    EXPECT_EQ(m.MusicSource()->Volume(), 1);
    EXPECT_EQ(m.SoundSource()->Volume(), 0);
    EXPECT_TRUE(m.SoundSource()->Mute());
    EXPECT_FALSE(m.MusicSource()->Mute());
}

TEST_F(AudioTest, AnAudioPlayerPlaysOnEveryEnableAfterItsGameTimeDelay) {
    auto object = MakeRef<SceneObject>("Button");
    object->SetActive(false);
    Ref<AudioPlayer> player = object->AddComponent<AudioPlayer>();
    player->playOnAwake = true;
    player->delay = true;
    player->delayTime = 0.5f;
    player->audioName = "click";
    EXPECT_EQ(player->type, AudioPlayer::AudioType::Sound);
    Time::SetTimeScale(0.5f);
    const float dt = 1.0f / 8;  // 1/16 s of game time a frame

    for (int round = 0; round < 2; ++round) {
        AudioMixer::ClearOneShots();
        object->SetActive(true);
        Step(7, dt);
        EXPECT_TRUE(AudioMixer::OneShots().empty()) << "0.5 s of game time have not passed";
        EXPECT_TRUE(StepUntil([] { return !AudioMixer::OneShots().empty(); }, 3, dt)) << round;
        EXPECT_EQ(AudioMixer::OneShots().back().clip, "click");
        object->SetActive(false);
    }

    // Deactivated before the delay ends: the call goes with it.
    AudioMixer::ClearOneShots();
    object->SetActive(true);
    Step(3, dt);
    object->SetActive(false);
    Step(20, dt);
    EXPECT_TRUE(AudioMixer::OneShots().empty());

    // Music ignores the delay; without playOnAwake only Play plays.
    auto radio = MakeRef<SceneObject>("Radio");
    radio->SetActive(false);
    Ref<AudioPlayer> music = radio->AddComponent<AudioPlayer>();
    music->type = AudioPlayer::AudioType::Music;
    music->delay = true;
    music->delayTime = 5;
    music->audioName = "battle";
    radio->SetActive(true);
    EXPECT_FALSE(AudioManager::Instance()->MusicSource()->Clip()) << "not played on enable";
    music->Play();
    EXPECT_EQ(AudioManager::Instance()->MusicSource()->Clip()->Name(), "battle") << "at once";
}

class AudioWithoutTableTest : public vorn::test::EngineFixture {};

TEST_F(AudioWithoutTableTest, NameFormsThrowTheTablesErrorOnEveryCallAndClipsStillPlay) {
    AudioManager& m = *AudioManager::Instance();
    for (int i = 0; i < 2; ++i) {
        for (auto play : {+[](AudioManager& a) { a.PlayMusic("bgm"); }, +[](AudioManager& a) { a.PlaySound("x"); }}) {
            try {
                play(m);
                ADD_FAILURE() << "played without a clip table";
            } catch (const vorn::KeyNotFoundException& e) {
                EXPECT_EQ(e.Message(), "not find AudioClipSetting.asset");
            }
        }
    }
    AudioMixer::ClearOneShots();
    m.PlaySound(MakeRef<vorn::assets::AudioClip>("beep", 1, 1000, 8, vorn::assets::Bytes(100)));
    Step(1);
    ASSERT_EQ(AudioMixer::OneShots().size(), 1u);
    EXPECT_EQ(AudioMixer::OneShots()[0].clip, "beep");
}

// The record across processes: this one saves on pause, a new one reads the store and applies it.
class AudioStoreTest : public vorn::test::EngineFixture {};

TEST_F(AudioStoreTest, SwitchesAndVolumesSavedOnPauseAreReadBackByANewProcess) {
    AudioManager& m = *AudioManager::Instance();
    Step(1);
    m.SetIsMusicOn(false);
    m.SetMusicVolume(0.5f);
    m.SetSoundVolume(0.25f);
    EXPECT_FALSE(SaveStore::Default().KeyExists("AudioDB")) << "the setters do not save";
    Engine::Pause(true);
    ASSERT_TRUE(SaveStore::Default().KeyExists("AudioDB"));
    SaveStore::Default().Close();

    ChildRun child =
        RunChildTest("AudioStoreChild.AppliesTheRecordSavedByTheParent",
                     {"VORN_AUDIO_CHILD_DATA_DIR=" + dataDir.string()}, dataDir.parent_path() / "child.txt");
    EXPECT_TRUE(child.passed) << child.output;
}

class AudioStoreChild : public vorn::test::EngineFixture {};

TEST_F(AudioStoreChild, AppliesTheRecordSavedByTheParent) {
    const char* dir = std::getenv("VORN_AUDIO_CHILD_DATA_DIR");
    if (!dir) GTEST_SKIP() << "run by SwitchesAndVolumesSavedOnPauseAreReadBackByANewProcess";
    Engine::Reset();
    Engine::Start({appDir.string(), dir});
    AudioManager& m = *AudioManager::Instance();
    EXPECT_FALSE(m.IsMusicOn());
    EXPECT_TRUE(m.IsSoundOn());
    EXPECT_EQ(m.MusicVolume(), 0.5f);
    EXPECT_EQ(m.SoundVolume(), 0.25f);
    Step(1);
    EXPECT_TRUE(m.MusicSource()->Mute());
    EXPECT_EQ(m.MusicSource()->Volume(), 0.5f);
    EXPECT_FALSE(m.SoundSource()->Mute());
    EXPECT_EQ(m.SoundSource()->Volume(), 0.25f);
}

}  // namespace
}  // namespace VornServicesTests
