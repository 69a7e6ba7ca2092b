/*
 * Checks the reading of matrix and vector text into numbers, both what is accepted and what is
 * refused. Each row of a table gives a text, whether it parses, and the matrix or message due; the
 * fixture records the printed text and the calls of the fatal error hook, which are cleared before
 * each row. In the table a refused text must call the hook once, and an accepted one must print
 * nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "loader/loader_helpers.h"
#include "loader/worldfile.h"

namespace {

// The expected matrix of a row with ok false is not compared.
struct MatrixCase {
  const char* text;
  bool ok;
  nxMat3 expected;
  const char* message;  // printed text expected, or ""
};

void ExpectNear(const nxMat3& a, const nxMat3& b, const char* text) {
  // Walks the elements as one array, which needs the nine floats of nxMat3 to lie in a row from
  // m11 on.
  const float* pa = &a.m11;
  const float* pb = &b.m11;
  for (int i = 0; i < 9; i++) EXPECT_NEAR(pa[i], pb[i], 1e-5f) << text << " element " << i;
}

using MatrixTest = LoaderTest;

TEST_F(MatrixTest, NotationsGiveTheirMatrices) {
  nxMat3 rotZ90(0, -1, 0, 1, 0, 0, 0, 0, 1);
  nxMat3 rotX90;
  rotX90.SetRotationX(float(M_PI / 2));
  nxMat3 rotY30;
  rotY30.SetRotationY(0.5f);
  const MatrixCase cases[] = {
      {"IDENTITY", true, nxMat3(), ""},
      {"  identity", true, nxMat3(), ""},
      {"2", true, nxMat3(2, 0, 0, 0, 2, 0, 0, 0, 2), ""},
      {"1,2,3,4,5,6,7,8,9", true, nxMat3(1, 2, 3, 4, 5, 6, 7, 8, 9), ""},
      {"ROT_Z (1.5707963)", true, rotZ90, ""},
      // Each rotation multiplies on the right, in the order written.
      {"ROT_X (1.5707963) ROT_Y (0.5)", true, rotX90 * rotY30, ""},
      {"rot_y (0.5)", true, rotY30, ""},
      {"1,2,3,4", false, nxMat3(), "Badly formed matrix!\n"},
      {"1,2,3,4,5,6,7,8,9,10", false, nxMat3(), "Badly formed matrix!\n"},
      {"", false, nxMat3(), "Badly formed matrix!\n"},
      {"ROT_X (1) ROT_W (2)", false, rotX90,
       "Token 'ROT_W (2)' not found while parsing a matrix!\n"},
  };
  for (const MatrixCase& c : cases) {
    sys.printed.clear();
    fatalCalls = 0;
    // The parser is given a writable copy, not the literal.
    std::string text = c.text;
    // Nines, so that a parse that leaves m alone cannot pass for an identity.
    nxMat3 m(9, 9, 9, 9, 9, 9, 9, 9, 9);
    EXPECT_EQ(ParseMatrix(&text[0], m), c.ok) << c.text;
    if (c.ok) ExpectNear(m, c.expected, c.text);
    if (*c.message) {
      EXPECT_TRUE(sys.Printed(c.message)) << c.text << ": " << sys.Text();
      EXPECT_EQ(fatalCalls, 1) << c.text;
    } else {
      EXPECT_EQ(sys.Text(), "") << c.text;
      EXPECT_EQ(fatalCalls, 0) << c.text;
    }
  }
}

TEST_F(MatrixTest, BadlyFormedMatrixFallsBackToIdentity) {
  std::string text = "1,2,3,4";
  nxMat3 m(9, 9, 9, 9, 9, 9, 9, 9, 9);
  EXPECT_FALSE(ParseMatrix(&text[0], m));
  ExpectNear(m, nxMat3(), "identity after the hook returns");
}

TEST_F(MatrixTest, VectorReadsThreeFloats) {
  nxVec3 v;
  EXPECT_TRUE(ParseVector("1.5, -2, 3e1", v));
  EXPECT_FLOAT_EQ(v.x, 1.5f);
  EXPECT_FLOAT_EQ(v.y, -2.0f);
  EXPECT_FLOAT_EQ(v.z, 30.0f);
  EXPECT_FALSE(ParseVector("1,2", v));
}

}  // namespace
