/*
 * Checks the sound guide that lets a player steer the trail game by ear, from numbers to sound to
 * game. The first tests feed hand-made heads and frames to CueFor, which measures the free pixels
 * ahead and to both sides and turns them into pitch, pulses, side levels and a turn. The next ones
 * play cues through GuideVoice and measure the rendered samples; the voice keeps its state between
 * renders, so the order of those calls matters. The last ones run the game itself against a test
 * host that records the reported steps and the end.
 */
#include "host/sound_guide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "game/game.h"
#include "guide_ear.h"
#include "harness.h"

namespace quorvane::testing {
namespace {

using host::GuideCue;
using host::GuideTurn;
using host::TrailHead;

constexpr int kWidth = 640, kHeight = 480;

// The bonus game's field: the head reaches columns 25 to 600 and rows 25 to 450.
TrailHead Head(int x, int y, char heading) {
  return TrailHead{x, y, heading, 25, 25, 600, 450};
}

// A blank frame to light single pixels in. Lit returns the frame so that calls can be chained.
struct Frame {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kWidth * kHeight, 0);
  Frame& Lit(int x, int y) {
    pixels[static_cast<size_t>(y) * kWidth + x] = 13;
    return *this;
  }
};

TEST(SoundGuide, TheCueReadsTheWayAheadAndBothSides) {
  struct Case {
    const char* name;
    TrailHead head;
    std::vector<std::pair<int, int>> lit;
    // Counts of free pixels, not distances: the lit pixel or the field's edge ends the count and
    // is not part of it. The sides are measured no further than 64 pixels, while the way ahead
    // runs to the edge.
    int ahead, left_free, right_free;
  };
  // From 201 to the right edge at 600 there are 399 free pixels. A head at 240 with 250 lit has
  // 241 to 249 free, which is 9. Sides follow the heading: going right at row 440, the right hand
  // points down, where 450 - 440 = 10 are left; going left along the top edge, it points up, where
  // there are none.
  const Case cases[] = {
      {"the first step, open all round", Head(201, 200, 'R'), {}, 399, 64, 64},
      {"at the right edge", Head(600, 200, 'R'), {}, 0, 64, 64},
      {"one short of the right edge", Head(599, 200, 'R'), {}, 1, 64, 64},
      {"near the bottom right corner", Head(590, 440, 'R'), {}, 10, 64, 10},
      {"up towards the top edge", Head(300, 30, 'N'), {}, 5, 64, 64},
      {"left along the top edge", Head(300, 25, 'L'), {}, 275, 64, 0},
      {"at the left edge", Head(25, 100, 'L'), {}, 0, 64, 64},
      {"a lit pixel ahead", Head(240, 200, 'R'), {{250, 200}}, 9, 64, 64},
      {"a lit pixel right in front", Head(240, 200, 'R'), {{241, 200}}, 0, 64, 64},
      // Facing down the screen, the left hand points to the screen's right.
      {"heading S, lit to the screen's left is on the right",
       Head(300, 300, 'S'),
       {{290, 300}},
       150,
       64,
       9},
      {"heading N, lit to the screen's left is on the left",
       Head(300, 300, 'N'),
       {{280, 300}, {300, 250}},
       49,
       19,
       64},
      {"the trail just behind does not count", Head(300, 300, 'R'), {{299, 300}}, 300, 64, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame frame;
    for (auto [x, y] : c.lit) frame.Lit(x, y);
    // The head's own heading is passed as the previous one too, so no turn is reported here.
    const GuideCue cue = host::CueFor(c.head, c.head.heading, frame.pixels.data(), kWidth, kHeight);
    EXPECT_EQ(cue.ahead, c.ahead);
    EXPECT_EQ(cue.left_free, c.left_free);
    EXPECT_EQ(cue.right_free, c.right_free);
    EXPECT_DOUBLE_EQ(cue.pitch_hz, host::GuidePitch(c.ahead));
    EXPECT_DOUBLE_EQ(cue.left_level, host::GuideSideLevel(c.left_free));
    EXPECT_DOUBLE_EQ(cue.right_level, host::GuideSideLevel(c.right_free));
    EXPECT_EQ(cue.turn, GuideTurn::kNone);
  }
}

TEST(SoundGuide, AFrameTooSmallOrMissingCountsAsLit) {
  const TrailHead head = Head(201, 200, 'R');
  EXPECT_EQ(host::CueFor(head, 'R', nullptr, 0, 0).ahead, 0);
  // Columns past the frame's end count as lit: from 201 the free ones are 202 to 299, which is 98,
  // although the field itself would allow 399.
  std::vector<uint8_t> small(300 * 250, 0);  // ends at column 299
  EXPECT_EQ(host::CueFor(head, 'R', small.data(), 300, 250).ahead, 98);
  // A heading that is none of the four gives a pitch of 0 rather than a guess at a direction.
  EXPECT_EQ(host::CueFor(Head(201, 200, '?'), 'R', small.data(), 300, 250).pitch_hz, 0.0);
}

TEST(SoundGuide, EachTurnIsHeardOnItsSide) {
  struct Case {
    char before, now;
    GuideTurn turn;
  };
  // Sides are the player's, not the screen's: from L, heading left, a turn to N goes to the right
  // hand. A previous heading of 0 means there was none yet, so the first step reports no turn.
  const Case cases[] = {
      {0, 'R', GuideTurn::kNone},    {'R', 'R', GuideTurn::kNone},  {'R', 'N', GuideTurn::kLeft},
      {'R', 'S', GuideTurn::kRight}, {'R', 'L', GuideTurn::kBack},  {'N', 'L', GuideTurn::kLeft},
      {'L', 'N', GuideTurn::kRight}, {'S', 'L', GuideTurn::kRight}, {'N', 'R', GuideTurn::kRight},
      {'S', 'R', GuideTurn::kLeft},  {'L', 'S', GuideTurn::kLeft},  {'S', 'N', GuideTurn::kBack},
  };
  Frame frame;
  for (const Case& c : cases) {
    // The 0 is written as a digit because a NUL character would end up inside the trace text.
    SCOPED_TRACE(std::string(1, c.before ? c.before : '0') + " to " + c.now);
    EXPECT_EQ(
        host::CueFor(Head(300, 300, c.now), c.before, frame.pixels.data(), kWidth, kHeight).turn,
        c.turn);
  }
}

TEST(SoundGuide, PitchRisesAsTheWayClosesFastestAtTheLastPixels) {
  // From 400 pixels down to 0 the pitch climbs three octaves, 220 to 1760 Hz, and the pulses grow
  // by the same factor of 8, from 2 to 16 a second. Past 400 the pitch stays at its lowest.
  EXPECT_DOUBLE_EQ(host::GuidePitch(400), 220.0);
  EXPECT_DOUBLE_EQ(host::GuidePitch(1000), 220.0);
  EXPECT_DOUBLE_EQ(host::GuidePitch(0), 1760.0);
  EXPECT_DOUBLE_EQ(host::GuidePulses(400), 2.0);
  EXPECT_DOUBLE_EQ(host::GuidePulses(0), 16.0);
  for (int ahead = 0; ahead < 400; ++ahead) {
    EXPECT_GT(host::GuidePitch(ahead), host::GuidePitch(ahead + 1)) << ahead;
    EXPECT_GT(host::GuidePulses(ahead), host::GuidePulses(ahead + 1)) << ahead;
  }
  // The last pixels more than half a semitone apart, the very last a whole one; far off,
  // a pixel is a small step.
  EXPECT_GT(host::GuidePitch(0) / host::GuidePitch(1), std::exp2(1.0 / 12));
  for (int ahead = 0; ahead < 3; ++ahead) {
    EXPECT_GT(host::GuidePitch(ahead) / host::GuidePitch(ahead + 1), std::exp2(0.5 / 12)) << ahead;
  }
  EXPECT_LT(host::GuidePitch(300) / host::GuidePitch(301), std::exp2(0.1 / 12));
  EXPECT_DOUBLE_EQ(host::GuideSideLevel(64), 0.0);
  EXPECT_DOUBLE_EQ(host::GuideSideLevel(0), 1.0);
  // The level falls as the side opens up: 16 free of 64 gives 1 - 16 / 64 = 0.75.
  EXPECT_DOUBLE_EQ(host::GuideSideLevel(16), 0.75);
}

// Renders a cue for a while, as the voice plays it, then the next 50 ms.
std::vector<float> Rendered(host::GuideVoice& voice, int ms) {
  // 48 frames make a millisecond at 48000 Hz, with two samples to a frame, so this helper suits a
  // voice made for that rate.
  std::vector<float> stereo(static_cast<size_t>(48 * ms) * 2);
  voice.Render(stereo.data(), 48 * ms);
  return stereo;
}

TEST(SoundGuide, TheVoicePlaysTheCueAsAPlayerHearsIt) {
  Frame frame;
  // The free pixels on the left are rows 299 to 261, so the count is 39, not 40.
  frame.Lit(300, 260);  // 40 pixels above a head going right: a hum in the left ear
  const GuideCue cue = host::CueFor(Head(300, 300, 'R'), 'R', frame.pixels.data(), kWidth, kHeight);
  ASSERT_EQ(cue.ahead, 300);
  ASSERT_EQ(cue.left_free, 39);
  host::GuideVoice voice(48000);
  voice.Play(cue);
  // The first 50 ms are rendered and dropped, so the measurement below covers the sound after its
  // start.
  Rendered(voice, 50);
  const std::vector<float> sound = Rendered(voice, 500);
  const Heard heard = Listen(sound.data(), 48 * 500, 48000);
  EXPECT_NEAR(heard.pitch_hz, cue.pitch_hz, 1.0);
  // Takes the heard pitch back to pixels. At this distance one pixel is a small step in pitch,
  // hence the 3 pixels of tolerance.
  EXPECT_NEAR(AheadForPitch(heard.pitch_hz), 300, 3);
  EXPECT_NEAR(heard.hum[0], host::guide::kSideLevel * cue.left_level, 0.01);
  EXPECT_LT(heard.hum[1], 0.002);
  EXPECT_LT(heard.click[0] + heard.click[1], 0.002);

  // A right turn clicks in the right ear only.
  GuideCue turned = cue;
  // Nothing but the turn differs from the cue already playing, so a click can come from nothing
  // else.
  turned.turn = GuideTurn::kRight;
  voice.Play(turned);
  const std::vector<float> click = Rendered(voice, 40);
  const Heard clicked = Listen(click.data(), 48 * 40, 48000);
  EXPECT_GT(clicked.click[1], 0.02);
  EXPECT_LT(clicked.click[0], 0.002);

  // Silenced, it fades within a tenth of a second, then gives exact silence.
  voice.Silence();
  // Time passes for the voice just while it renders, so the fade has to be rendered before Quiet
  // can be true.
  Rendered(voice, 100);
  EXPECT_TRUE(voice.Quiet());
  for (float s : Rendered(voice, 100)) ASSERT_EQ(s, 0.0f);
}

TEST(SoundGuide, TheVoiceStaysWithinFullScaleWithEverythingAtOnce) {
  host::GuideVoice voice(44100);
  // Filled in by hand to put the extremes together: no pixels ahead, both sides at full level, a
  // turn back and a beep on top.
  GuideCue cue;
  cue.pitch_hz = host::GuidePitch(0);
  cue.pulses_per_second = host::GuidePulses(0);
  cue.left_level = cue.right_level = 1.0;
  cue.turn = GuideTurn::kBack;
  voice.Play(cue);
  voice.Beep(800, 120);
  // 22050 stereo frames, half a second at 44100 Hz.
  std::vector<float> stereo(44100);
  voice.Render(stereo.data(), 22050);
  float peak = 0;
  for (float s : stereo) peak = std::max(peak, std::fabs(s));
  EXPECT_LT(peak, 0.9f);
  // The lower bound keeps a voice that plays nothing, or far too softly, from passing.
  EXPECT_GT(peak, 0.5f);
}

TEST(SoundGuide, OverSshTheGuideSaysItPlaysElsewhere) {
#ifdef _WIN32
  GTEST_SKIP() << "no setenv; the terminal host that says it is POSIX's";
#else
  // Both variables go first, because the tests may themselves be run over SSH.
  for (const char* name : {"SSH_CONNECTION", "SSH_TTY"}) unsetenv(name);
  EXPECT_FALSE(host::RunsOverSsh());
  EXPECT_TRUE(host::SoundGuideElsewhereNotice().empty());
  setenv("SSH_CONNECTION", "192.0.2.1 52000 192.0.2.2 22", 1);
  EXPECT_TRUE(host::RunsOverSsh());
  EXPECT_EQ(host::SoundGuideElsewhereNotice(), host::kSoundGuideElsewhereLine);
  // The environment belongs to the whole process, so the variable must not stay for later tests.
  // The checks above are EXPECT, which carry on after a failure, so this line is reached.
  unsetenv("SSH_CONNECTION");
#endif
}

// The game tells the host each step, before the step's pixel is lit, and its end.
TEST(SoundGuide, TheGameTellsEachStepAndTheEnd) {
  ConsoleRun run;
  console::SetScreenMode(console::kPlayMode);
  // Up in the delay of step 100, which has moved to (300, 200).
  run.host.PressAt(static_cast<uint64_t>(99.5 * 10 * kMs), Arrow(0x48));
  // Steps come 10 ms apart, so the key pressed at 995 ms falls between step 100 and step 101 and
  // turns the head upwards from x = 300.
  run.Run([] { game::RunTrailGame(); });
  ASSERT_TRUE(run.ended);
  const auto& steps = run.host.trail_steps();
  // 100 steps right, then up from 200 to 25: 175 more, and the 276th finds its pixel lit.
  ASSERT_EQ(steps.size(), 275u);
  const TrailHead first = steps.front().head;
  EXPECT_EQ(first.x, 201);
  EXPECT_EQ(first.y, 200);
  EXPECT_EQ(first.heading, 'R');
  EXPECT_EQ(first.left, 25);
  EXPECT_EQ(first.top, 25);
  EXPECT_EQ(first.right, 600);
  EXPECT_EQ(first.bottom, 450);
  // Index 99 is the hundredth step: 201 + 99 = 300. The next one is the first upwards, to row 199,
  // and the last, index 274, is at 199 - 174 = 25.
  EXPECT_EQ(steps[99].head.x, 300);
  EXPECT_EQ(steps[99].head.heading, 'R');
  EXPECT_EQ(steps[100].head.heading, 'N');
  EXPECT_EQ(steps[100].head.y, 199);
  EXPECT_EQ(steps.back().head.y, 25);
  // Lighting the pixel before telling the host would make the head's own pixel count as lit here.
  for (const auto& step : steps) ASSERT_EQ(step.lit_under_head, 0);
  EXPECT_EQ(run.host.trail_ended(), 1);
}

TEST(SoundGuide, ABreakInTheBonusGameEndsItsSteps) {
  ConsoleRun run;
  console::SetScreenMode(console::kPlayMode);
  run.host.PressAt(50 * 10 * kMs, BreakKey());
  // Stays -1 unless a wait is seen after the end was told, and then the last check fails.
  int told_at_end = -1;
  run.host.on_wait = [&] {
    // Takes the count at the first such wait and keeps it, so a step reported later would make it
    // differ from the final count.
    if (told_at_end < 0 && run.host.trail_ended() == 1) {
      told_at_end = static_cast<int>(run.host.trail_steps().size());
    }
  };
  run.host.PressAt(60 * 10 * kMs, Char('x'));  // ends "Hit any key"
  run.Run([] { game::RunTrailGame(); });
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.host.trail_ended(), 1);
  // Told before the key wait of "Hit any key to return to system".
  EXPECT_EQ(told_at_end, static_cast<int>(run.host.trail_steps().size()));
}

}  // namespace
}  // namespace quorvane::testing
