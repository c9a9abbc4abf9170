/*
 * Checks how an audio source keeps time, counts plays and reports to the mixer, without listening
 * to sound. The fixture puts one source on a scene object, and tests advance it frame by frame
 * with clips whose length comes from their byte count. Results are read from the source itself and
 * from the mixer's list of sources and its log of one-shots. Plays of the source's own clip and
 * one-shots are tracked separately, so the tests look at both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/Resources.h"
#include "platform/engine/SceneObject.h"
#include "platform/media/AudioSource.h"
#include "platform/rt/Time.h"
#include "tests/common/EngineFixture.h"

using namespace vorn;
using namespace vorn::engine;
using namespace vorn::media;

namespace {

// Mono 8-bit at 1000 Hz: `seconds` long.
Ref<assets::AudioClip> Clip(const char* name, float seconds) {
    // One byte is one sample here, so 0.5 s needs 500 bytes at 1000 Hz.
    return MakeRef<assets::AudioClip>(name, 1, 1000, 8, assets::Bytes(static_cast<std::size_t>(seconds * 1000)));
}

class AudioSourceTest : public test::EngineFixture {
protected:
    void PrepareApp() override {
        WriteAppFile("Resources/Speaker.template.json",
                     R"({ "name": "Speaker", "components": [ { "type": "vorn.media.AudioSource" } ] })");
    }
    void SetUp() override {
        EngineFixture::SetUp();
        owner = MakeRef<SceneObject>("AudioManager");
        source = owner->AddComponent<AudioSource>();
    }
    Ref<SceneObject> owner;
    Ref<AudioSource> source;
};

TEST_F(AudioSourceTest, PlaysForTheClipLengthInUnscaledTimeAndLoops) {
    auto theme = Clip("theme", 0.5f);
    source->SetClip(theme);
    // 15 default steps must give 0.25 s below even at scale 0, so playback has to take unscaled
    // time of 1/60 s per step.
    Time::SetTimeScale(0);  // audio runs while game time is frozen
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    Step(15);
    EXPECT_NEAR(source->PlaybackTime(), 0.25f, 1e-4);
    Step(15);
    EXPECT_FALSE(source->IsPlaying()) << "a clip that does not loop ends at its length";
    EXPECT_EQ(source->PlaybackTime(), 0.0f);

    source->SetLoop(true);
    source->Play();
    // 36 steps are 0.6 s; a loop of 0.5 s wraps once and stands at 0.1 s.
    Step(36);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(source->PlaybackTime(), 0.1f, 1e-4);
    source->Play();  // restarts
    EXPECT_EQ(source->PlaybackTime(), 0.0f);

    auto records = AudioMixer::Sources();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].source, source);
    EXPECT_EQ(records[0].sourceName, "AudioManager");
    EXPECT_EQ(records[0].clip, "theme");
    // The first play, the looping one and the restart make three; wrapping around in the loop does
    // not count as a play.
    EXPECT_EQ(records[0].playCount, 3);
    EXPECT_TRUE(records[0].playing && records[0].loop);

    // Another clip stops the one playing; stopping rewinds.
    source->SetClip(Clip("battle", 2));
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    Step(6);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->PlaybackTime(), 0.0f);
    EXPECT_EQ(source->PlayCount(), 4);
}

TEST_F(AudioSourceTest, OneShotsAreLoggedWithFrameVolumeAndMuteAndOverlap) {
    auto click = Clip("click", 0.1f);
    source->SetVolume(0.5f);
    // Moves the frame count to 2, the frame that the first two log entries must carry.
    Step(2);
    source->PlayOneShot(click);
    source->PlayOneShot(click, 0.5f);
    source->SetMute(true);
    Step();
    source->PlayOneShot(Clip("pop", 0.3f), 2.0f);

    const auto& log = AudioMixer::OneShots();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].frame, 2);
    EXPECT_EQ(log[0].clip, "click");
    EXPECT_FLOAT_EQ(log[0].volume, 0.5f);
    EXPECT_FALSE(log[0].mute);
    EXPECT_EQ(log[0].sourceName, "AudioManager");
    // The source's volume times the scale of the call: 0.5 * 0.5.
    EXPECT_FLOAT_EQ(log[1].volume, 0.25f);
    EXPECT_EQ(log[2].frame, 3);
    // 0.5 * 2.0 = 1.0, so the scale is not cut to 1 before the product is taken. Mute is recorded
    // in its own flag and leaves the logged volume as it is.
    EXPECT_FLOAT_EQ(log[2].volume, 1.0f);
    EXPECT_TRUE(log[2].mute) << "a muted source still plays, silently";

    EXPECT_TRUE(source->IsPlaying()) << "one-shots sound without the source's own clip";
    EXPECT_FALSE(source->Clip());
    // The longest one-shot lasts 0.3 s, or 18 steps: after 12 it still sounds, after 24 it has
    // ended.
    Step(12);
    EXPECT_TRUE(source->IsPlaying());
    Step(12);
    EXPECT_FALSE(source->IsPlaying()) << "each one-shot lasts its clip's length";
    EXPECT_EQ(source->PlayCount(), 0) << "one-shots are not plays of the clip";

    source->PlayOneShot(click);
    // Stop also ends one-shots that are still sounding.
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    source->PlayOneShot(nullptr);
    EXPECT_TRUE(Logged(LogType::Warning, "PlayOneShot was called with no audio clip."));
    // The log is held by reference, so it shows the last click as a fourth entry; the call with a
    // null clip added none.
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(AudioSourceTest, DisabledSourcesAndDeadClipsPlayNothing) {
    auto theme = Clip("theme", 1);
    source->SetClip(theme);
    source->Play();
    owner->SetActive(false);
    EXPECT_FALSE(source->IsPlaying()) << "deactivation stops it";
    source->Play();
    source->PlayOneShot(theme);
    EXPECT_TRUE(Logged(LogType::Warning, "Can not play a disabled audio source"));
    // The refused call leaves the count at the one play made before deactivation.
    EXPECT_EQ(source->PlayCount(), 1);
    EXPECT_TRUE(AudioMixer::OneShots().empty());

    owner->SetActive(true);
    source->Play();
    Object::DestroyImmediate(theme);  // unloaded with its bundle while playing
    Step();
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
    // The play after reactivation was the second; the attempt with a destroyed clip is not
    // counted.
    EXPECT_EQ(source->PlayCount(), 2);

    Object::DestroyImmediate(source);
    EXPECT_TRUE(AudioMixer::Sources().empty());
    // A frame must still run after a source has left the mixer.
    Step();
}

TEST_F(AudioSourceTest, VolumeStaysInRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float given, kept;
    };
    // NaN needs its own case, since it compares false with both bounds and would slip through a
    // plain clamp.
    for (auto c : {Case{0.3f, 0.3f}, Case{-1, 0}, Case{2, 1}, Case{nan, 0}, Case{1, 1}}) {
        source->SetVolume(c.given);
        EXPECT_EQ(source->Volume(), c.kept) << c.given;
    }
    source->SetVolume(1);
    source->PlayOneShot(Clip("hit", 0.1f), nan);
    EXPECT_EQ(AudioMixer::OneShots().back().volume, 0.0f);
}

TEST_F(AudioSourceTest, TemplatesAreNotSourcesTheirCopiesAre) {
    auto speaker = Resources::Load<SceneObject>("Speaker");
    ASSERT_TRUE(speaker);
    // The one entry is the fixture's own source; the loaded template adds nothing until it is
    // instantiated.
    EXPECT_EQ(AudioMixer::Sources().size(), 1u);
    auto copy = Object::Instantiate(speaker);
    auto sources = AudioMixer::Sources();
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[1].sourceName, "Speaker(Clone)");
}

}  // namespace
