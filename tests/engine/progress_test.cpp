// Progress meter and pulse output.
#include <gtest/gtest.h>

#include <string>

#include "engine/globals.h"
#include "engine/progress.h"
#include "engine/world.h"
#include "engine_helpers.h"

namespace {

// Checks the text that the progress meter and pulse print, read back from a fake system that logs
// messages with their type. SetUp binds the world to that system first, since the meters and
// pulses are not handed one themselves.
class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override { world.Bind(&system); }
  nxFakeSystem system;
  nxWorld world;
};

const char kScale[] = "0%....10%....20%....30%....40%....50%....60%....70%....80%....90%....100%";

TEST_F(ProgressTest, SingleStepMeterPrintsTheWholeScale) {
  nxProgressMeter meter(1);
  // One step of one covers 0% to 100%, so the whole scale arrives as a single message.
  meter.Step();
  ASSERT_EQ(1u, system.printed.size());
  EXPECT_EQ(kScale, system.printed[0].second);
  EXPECT_EQ(4, system.printed[0].first);
  meter.Step();
  EXPECT_EQ(1u, system.printed.size());
}

TEST_F(ProgressTest, HundredStepMeterTicksEverySecondStep) {
  nxProgressMeter meter(100);
  meter.SetMessageType(kMsgConsole);
  std::vector<std::string> perStep;
  for (int i = 0; i < 100; i++) {
    const size_t before = system.printed.size();
    meter.Step();
    perStep.push_back(system.printed.size() > before ? system.printed.back().second : "");
  }
  // Steps 2, 4, 6 and 8 give the four dots after 0%, and step 10 gives the next label.
  EXPECT_EQ("0%", perStep[0]);
  EXPECT_EQ(".", perStep[1]);
  EXPECT_EQ("", perStep[2]);
  EXPECT_EQ(".", perStep[3]);
  EXPECT_EQ("10%", perStep[9]);
  EXPECT_EQ("100%", perStep[99]);
  EXPECT_EQ(kScale, system.Text());
  EXPECT_EQ(5, system.printed[0].first);
}

TEST_F(ProgressTest, EmptyMeterPrintsNothing) {
  nxProgressMeter meter(0);
  meter.Step();
  EXPECT_TRUE(system.printed.empty());
}

TEST_F(ProgressTest, PulseTurnsAndErases) {
  {
    nxProgressPulse pulse;
    pulse.Erase();
    EXPECT_TRUE(system.printed.empty());
    for (int i = 0; i < 5; i++) pulse.Step();
    // Four characters take turns, so the fifth step shows the dash again.
    EXPECT_EQ("-\b\\\b|\b/\b-", system.Text());
    // Wipes with backspace, space, backspace; the next step then prints no leading backspace.
    pulse.Reset();
    pulse.Step();
    EXPECT_EQ("-\b\\\b|\b/\b-\b \b-", system.Text());
  }
  // The destructor erases the character shown.
  EXPECT_EQ("-\b\\\b|\b/\b-\b \b-\b \b", system.Text());
}

}  // namespace
