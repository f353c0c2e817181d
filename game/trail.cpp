// The light-trail bonus game, steered with the keypad arrows.
#include "console/events.h"
#include "console/run_control.h"
#include "console/screen.h"
#include "game/game.h"

namespace quorvane::game {
namespace {

using namespace console;

constexpr float kDelayCounts = 9000;
constexpr int kTrailColour = 13;
constexpr int kBurstColour = 2;
// The field's edges: a move is made only while the head lies inside them.
constexpr float kTopBound = 25;
constexpr float kBottomBound = 450;
constexpr float kLeftBound = 25;
constexpr float kRightBound = 600;
constexpr TrailField kField{kLeftBound, kTopBound, kRightBound, kBottomBound};

// "N" up the screen, "S" down, "L" left, "R" right. Shared with the handlers, which
// run only inside EventPoint on this same thread.
char Heading = 'R';

template <char kLetter>
void SteerHandler() {
  EventPoint();
  EventPoint();
  BreakCheck();
  EventPoint();
  BreakCheck();
  Heading = kLetter;
  EventPoint();
  BreakCheck();
}

[[noreturn]] void GameOver(float x, float y) {
  TellTrailEnded();
  EventPoint();
  EventPoint();
  BreakCheck();
  // Each outline takes its time to draw, so the burst is seen spreading.
  StepPacer pacer(kBurstOutlinesPerSecond, 1);
  for (float radius = 1; radius <= 150; radius = radius + 1) {
    EventPoint();
    BreakCheck();
    DrawCircle(x, y, radius, kBurstColour);
    pacer.Count(1);
    EventPoint();
  }
  EventPoint();
  BreakCheck();
  PrintText("Game Over!!!", true);
  EventPoint();
  BreakCheck();
  EndProgram();
}

}  // namespace

void RunTrailGame() {
  EventPoint();
  EventPoint();
  BreakCheck();
  SetScreenMode(kPlayMode);
  EventPoint();
  BreakCheck();
  EnableArrowKey(kArrowUp);
  EventPoint();
  BreakCheck();
  EnableArrowKey(kArrowLeft);
  EventPoint();
  BreakCheck();
  EnableArrowKey(kArrowRight);
  EventPoint();
  BreakCheck();
  EnableArrowKey(kArrowDown);
  EventPoint();
  BreakCheck();
  OnArrowKey(kArrowUp, SteerHandler<'N'>);
  EventPoint();
  BreakCheck();
  OnArrowKey(kArrowLeft, SteerHandler<'L'>);
  EventPoint();
  BreakCheck();
  OnArrowKey(kArrowRight, SteerHandler<'R'>);
  EventPoint();
  BreakCheck();
  OnArrowKey(kArrowDown, SteerHandler<'S'>);
  EventPoint();
  BreakCheck();
  Heading = 'R';
  EventPoint();
  BreakCheck();
  float x = 200;
  EventPoint();
  BreakCheck();
  float y = 200;
  EventPoint();

  StepPacer pacer(kTrailStepsPerSecond, static_cast<int>(kDelayCounts));
  BreakCheck();
  for (;;) {
    EventPoint();
    BreakCheck();
    if (Heading == 'N' && y > kTopBound) {
      EventPoint();
      y = y - 1;
    }
    EventPoint();
    BreakCheck();
    if (Heading == 'S' && y < kBottomBound) {
      EventPoint();
      y = y + 1;
    }
    EventPoint();
    BreakCheck();
    if (Heading == 'R' && x < kRightBound) {
      EventPoint();
      x = x + 1;
    }
    EventPoint();
    BreakCheck();
    if (Heading == 'L' && x > kLeftBound) {
      EventPoint();
      x = x - 1;
    }
    EventPoint();
    BreakCheck();
    if (ReadPixel(x, y) != 0) {
      EventPoint();
      GameOver(x, y);
    }
    EventPoint();
    BreakCheck();
    TellTrailHead(x, y, Heading, kField);
    // The delay: the step's pace, and where nearly every key press takes effect.
    for (float count = 1; count <= kDelayCounts; count = count + 1) {
      EventPoint();
      pacer.Count(count);
    }
    EventPoint();
    BreakCheck();
    SetPixel(x, y, kTrailColour);
    EventPoint();
    BreakCheck();
  }
}

char TrailHeading() {
  return Heading;
}

}  // namespace quorvane::game
