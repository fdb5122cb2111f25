/*
 * Holds one hook log and one probing switch for the whole process, so a test that changes either
 * must put it back itself, and makes the fixture types known by name.
 */
#include "platform/test_support.h"

namespace prairie::testing {

std::vector<std::string>& hook_log() {
  static std::vector<std::string> l;
  return l;
}

bool& ProbeSystem::probing() {
  static bool p = false;
  return p;
}

void Recorder::bind(ClassBuilder<Recorder>& b) {
  b.field("label", &Recorder::label)
      .field("fired", &Recorder::fired)
      .field("other", &Recorder::other)
      .op("Fire", &Recorder::Fire)
      .op("FireWith", &Recorder::FireWith)
      .sequence("Ticks", &Recorder::Ticks);
}

Task Recorder::Ticks() {
  for (;;) {
    // Waiting comes before recording, so starting the sequence logs nothing by itself.
    co_await next_frame();
    rec("seq");
  }
}

void Quiet::bind(ClassBuilder<Quiet>& b) {
  b.field("value", &Quiet::value);
}

}  // namespace prairie::testing

PRAIRIE_TYPE_NAMED(prairie::testing::Recorder, "Recorder")
PRAIRIE_TYPE_NAMED(prairie::testing::Quiet, "Quiet")
PRAIRIE_SYSTEM(prairie::testing::ProbeSystem)
