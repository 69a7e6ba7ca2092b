// Inventor files against an independent parser of the format.
#include <gtest/gtest.h>

#include "meshconv/textformats.h"

namespace {

using namespace nxmeshtest;

// Sends a small model through a round trip: the converter loads Inventor text and writes here.iv,
// the external ivcat parses that and emits again.iv, and a second converter loads the result for
// comparison with the first. WriteModel has to run before anything uses source, which stays null
// until then.
class IvInteropTest : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    int status;
    // The shell's "command -v" exits with 0 only if ivcat is found; a fatal assertion in SetUp
    // keeps the test body from running.
    RunCommand("command -v ivcat", &status);
    ASSERT_EQ(status, 0) << "ivcat is missing: scripts/setup.sh installs inventor-clients";
  }

  // A model with faces of three and four corners, colours and a polyline, written here.
  void WriteModel() {
    Loaded l = Load(scratch, "m.iv",
                    "#Inventor V2.0 ascii\n"
                    "Separator {\n"
                    "  BaseColor { rgb [ 1 0 0, 0 0.25 1 ] }\n"
                    "  Coordinate3 { point [ 0.5 -1.25 2, 3.5 -1.25 2, 3.5 0.75 2, 0.5 0.75 2,\n"
                    "                        2 0 6.125 ] }\n"
                    "  IndexedFaceSet {\n"
                    "    coordIndex [ 0, 3, 2, 1, -1, 0, 1, 4, -1, 1, 2, 4, -1, 2, 3, 4, -1,\n"
                    "                 3, 0, 4, -1 ]\n"
                    "    materialIndex [ 0, 0, 0, 0, -1, 1, 1, 1, -1 ]\n"
                    "  }\n"
                    "  IndexedLineSet { coordIndex [ 0, 4, 2, -1 ] }\n"
                    "}\n");
    ASSERT_EQ(l.result, 1) << ReadLog(scratch);
    // The converter must outlive the local Loaded, since the test compares against it later.
    source = std::move(l.conv);
    source->outputName = "here.iv";
    ASSERT_EQ(source->DATA_WRITE(), 1);
  }

  std::unique_ptr<nxModelConverter> source;
};

TEST_F(IvInteropTest, WrittenHereIsParsedAndReemittedOutputReadsBackAlike) {
  WriteModel();
  int status;
  // With 2>&1, ivcat's complaints land in out and so in the failure message.
  const std::string out = RunCommand("ivcat -o again.iv here.iv 2>&1", &status);
  ASSERT_EQ(status, 0) << "ivcat refused the file\n" << out << scratch.Read("here.iv");
  const std::string again = scratch.Read("again.iv");
  // The re-emitted form differs from ours where it matters for the reader.
  EXPECT_EQ(again.rfind("#Inventor V2.1 ascii", 0), 0u) << again;
  EXPECT_NE(again.find('\t'), std::string::npos) << again;

  std::unique_ptr<nxModelConverter> back(new nxModelConverter);
  ASSERT_TRUE(back->LoadModel("again.iv").ok) << ReadLog(scratch);
  // A load can succeed and still count bad items, so ok alone is not enough.
  EXPECT_EQ(back->numBad, 0) << again;
  EXPECT_EQ(Points(*back), Points(*source));
  EXPECT_EQ(Faces(*back), Faces(*source));
  EXPECT_EQ(LineItems(*back), LineItems(*source));
  EXPECT_EQ(back->numColors, 2);
  // Indexed by corner, then face: corner 0 of face 1, the triangle 0 1 4, whose materialIndex
  // entries are 1.
  EXPECT_EQ(back->faceVertexMaterial[0][1], 1);
}

}  // namespace
