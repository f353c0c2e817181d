// The controller map's table (controller_cases.h) run through the map the desktop uses,
// for the page's test (gamepad_test.js) to drive the same readings through the page and
// compare: prints one JSON object, the cases, each its name and steps, each step the
// reading (or the pad pulled out) with the keys the map sent and the controls held after.
#include <cstdio>
#include <string>

#include "controller_cases.h"

int main() {
  using namespace quorvane::host;
  std::printf("{\"press\": %d, \"release\": %d, \"cases\": [", ControllerMap::kStickPress,
              ControllerMap::kStickRelease);
  bool first_case = true;
  for (const cases::Case& c : cases::Table()) {
    int sent = 0;
    ControllerMap map([&sent](const PcKey&) { ++sent; });
    std::printf("%s{\"name\": \"%s\", \"steps\": [", first_case ? "" : ",", c.name);
    first_case = false;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const cases::Step& s = c.steps[i];
      sent = 0;
      map.LineEntryActive(s.line_entry);
      if (s.gone) {
        map.Remove(s.pad);
      } else {
        map.Read(s.pad, PadReading{s.buttons, s.x, s.y});
      }
      std::printf(
          "%s{\"pad\": %d, \"buttons\": %u, \"x\": %d, \"y\": %d, \"gone\": %s, "
          "\"keys\": \"%s\", \"sent\": %d, \"held\": %u}",
          i ? "," : "", s.pad, s.buttons, s.x, s.y, s.gone ? "true" : "false", s.keys, sent,
          map.held());
    }
    std::printf("]}");
  }
  std::printf("]}\n");
  return 0;
}
