/*
 * Checks what a Device keeps of the calls made on it: vibrations, reachability, opened links,
 * screen settings and the request to quit. Each test makes its own Device, so its counts start
 * from nothing.
 */
#include "platform/base/device.h"

#include <gtest/gtest.h>

#include "platform/base/transcript.h"

namespace prairie {
namespace {

TEST(DeviceTest, VibrationsAreCountedAndNoted) {
  std::vector<std::string> notes;
  // The listener belongs to the whole process, not to this Device, and holds a reference to the
  // local list. It is cleared below before the list goes out of scope, as a later note would write
  // to a dead object.
  set_transcript_listener([&](std::string_view c, std::string_view t) {
    notes.push_back(std::string(c) + ": " + std::string(t));
  });
  Device d(true);
  d.vibrate();
  d.vibrate();
  set_transcript_listener(nullptr);
  EXPECT_EQ(d.vibrations(), 2);
  EXPECT_EQ(notes, (std::vector<std::string>{"device: vibrate (1 since start)",
                                             "device: vibrate (2 since start)"}));
}

TEST(DeviceTest, ReachabilityIsWhatWasSetHeadlessAndOnTheDesktopOnceFixed) {
  for (bool headless : {true, false}) {
    Device d(headless);
    (void)d.reachable();  // a desktop polls the machine and holds the answer for a second
    d.set_reachable(false);
    EXPECT_FALSE(d.reachable()) << headless;
    d.set_reachable(true);
    EXPECT_TRUE(d.reachable()) << headless;
  }
  EXPECT_TRUE(Device(true).reachable());  // headless runs start online
}

TEST(DeviceTest, OnlyWebAndMailLinksOpenAndSettingsNeverFail) {
  Device d(true);
  // Refused by how they begin: two other schemes, a text that a program could take for an option,
  // and an empty link. None may appear among the opened links.
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "-h", ""}) d.open_url(bad);
  EXPECT_TRUE(d.opened_urls().empty());
  d.open_url("https://example.org/prairie");
  d.open_url("mailto:support@example.org");
  EXPECT_EQ(d.opened_urls().size(), 2u);
  d.open_settings_screen();
  EXPECT_EQ(d.settings_screen_opened(), 1);
  d.set_keep_screen_awake(true);
  d.set_target_frame_rate(60);
  EXPECT_TRUE(d.keep_screen_awake());
  EXPECT_EQ(d.target_frame_rate(), 60);
  d.quit();
  EXPECT_TRUE(d.quit_requested());
}

}  // namespace
}  // namespace prairie
