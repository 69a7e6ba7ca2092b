#include "util/message.h"

#include "message_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UtilMessage, FormatsWholeMessagesForTheInstalledOutput) {
  MessageCapture capture;
  const std::string longName(3000, 'n');
  UtilPrintf(kMsgWarning, "Archive '%s': member '%s' %s\n", "a.zip", "100%s %n", "is damaged");
  UtilPrintf(kMsgDebug1, "%s|%d\n", longName.c_str(), 7);
  ASSERT_EQ(capture.messages.size(), 2u);
  // Text from outside is an argument, never a format: its '%' reaches the output unchanged.
  EXPECT_EQ(capture.messages[0], "Archive 'a.zip': member '100%s %n' is damaged\n");
  EXPECT_EQ(capture.messages[1], longName + "|7\n");  // not cut
  // Each message reaches the output with the type it was given.
  EXPECT_EQ(capture.types, (std::vector<nxMessageType>{kMsgWarning, kMsgDebug1}));
}

TEST(UtilMessage, NullOutputRestoresStandardError) {
  const nxUtilMessageFunc original = UtilSetMessageOutput(nullptr);
  {
    MessageCapture capture;
    UtilPrintf(kMsgWarning, "captured\n");
    EXPECT_EQ(capture.Text(), "captured\n");
  }
  testing::internal::CaptureStderr();
  UtilPrintf(kMsgWarning, "to stderr %d\n", 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr 1\n");
  UtilSetMessageOutput(original);
}

}  // namespace
