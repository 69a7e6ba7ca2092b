// The converter's interactive mode: one-letter commands that read, change and write the model,
// and the texts the mode prints.
#include "meshconv/converterconsole.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "meshconv/modelconverter.h"
#include "meshconv/textscan.h"
#include "meshconv/textwords.h"

using namespace nxmeshtext;

namespace {

// Reads a line of at most size - 1 characters into line; the rest of a longer line is dropped
// so that it never reads as a command of its own. False at the end of the stream.
bool ReadCommandLine(FILE* commands, char* line, int size) {
  // The first character is read ahead of the loop to tell an empty line from the end of the
  // stream: a lone newline gives true and an empty text, EOF gives false. A last line without a
  // newline still counts as a line.
  int c = getc(commands);
  if (c == EOF) return false;
  int length = 0;
  for (; c != EOF && c != '\n'; c = getc(commands))
    if (length < size - 1) line[length++] = char(c);
  // length stops at size - 1, so the zero always has its place.
  line[length] = 0;
  return true;
}

// The next line that is not blank; false at the end of the stream.
bool ReadEntry(FILE* commands, char* line, int size) {
  // Blank lines are passed over, so they never count as an answer to a prompt. A line that is
  // returned keeps its leading spaces.
  while (ReadCommandLine(commands, line, size))
    if (*SkipSpace(line)) return true;
  return false;
}

// An integer entered on a line of its own; false for anything else.
bool ReadIntEntry(FILE* commands, int* value, char* line, int size) {
  std::string word;
  const char* p = line;
  // p can be set before the read because ReadEntry fills the same buffer in place. The steps must
  // run in this order, each needing the one before. Only the first word is looked at: "5 7" enters
  // 5.
  return ReadEntry(commands, line, size) && TakeWord(p, word) && IntWord(word, value);
}

// Newest first, and printed in this order. Each entry carries its own indent and newline, since
// RecentChanges adds nothing between them.
const char* const kRecentChanges[] = {
    "  03 December 1998\n",
    "    Added the S command, FACE_SUBSET.\n",
    "  02 December 1998\n",
    "    HRC_WRITE writes line items as splines.\n",
    "  01 December 1998\n",
    "    Set up simple hooks in TDS_READ_MATERIAL_SECTION.\n",
    "  30 November 1998\n",
    "    Added SMF_READ and SMF_WRITE.\n",
    "  27 November 1998\n",
    "    IV_READ reads triangle strip sets.\n",
    "  25 November 1998\n",
    "    Added POV_WRITE.\n",
    "  23 November 1998\n",
    "    Added VLA_READ and VLA_WRITE.\n",
    "  20 November 1998\n",
    "    STLA_READ merges duplicate points.\n",
    "  18 November 1998\n",
    "    Added BANNER and HELP_LIST.\n",
    "    Commands are read in upper or lower case.\n",
    "  16 November 1998\n",
    "    Added HRC_READ and HRC_WRITE.\n",
    "  13 November 1998\n",
    "    DXF_WRITE writes line items.\n",
    "  11 November 1998\n",
    "    Added DXF_READ.\n",
    "  09 November 1998\n",
    "    Added ASE_READ.\n",
    "    SET_VERTEX_COLOR added.\n",
    "  06 November 1998\n",
    "    Added TXT_WRITE.\n",
    "  04 November 1998\n",
    "    Added STLA_WRITE.\n",
    "  02 November 1998\n",
    "    Added STLA_READ.\n",
    "  30 October 1998\n",
    "    Added IV_WRITE.\n",
    "  28 October 1998\n",
    "    IV_READ reads normal vectors and normal indices.\n",
    "  26 October 1998\n",
    "    Added IV_READ.\n",
    "  23 October 1998\n",
    "    Added OBJ_WRITE.\n",
    "  21 October 1998\n",
    "    OBJ_READ reads line items.\n",
    "  19 October 1998\n",
    "    Added OBJ_READ.\n",
    "  16 October 1998\n",
    "    Added TDS_WRITE.\n",
    "  14 October 1998\n",
    "    TDS_READ reads texture map names.\n",
    "  09 October 1998\n",
    "    Added the B command for byte swapping.\n",
    "  02 October 1998\n",
    "    Added FACE_PRINT and the F command.\n",
    "  25 September 1998\n",
    "    Added DATA_CHECK.\n",
    "    Counters beyond the limits are cut back.\n",
    "  11 September 1998\n",
    "    SET_VERTEX_NORMAL, SET_POINT_NORMAL added.\n",
    "  28 August 1998\n",
    "    MINMAX, AVE_FACE_NORMAL added.\n",
    "  07 August 1998\n",
    "    Added DATA_REPORT.\n",
    "  22 July 1998\n",
    "    First version: TDS_READ, TXT_WRITE and INTERACT.\n",
};

}  // namespace

// The parameters share the members' names: in conv(conv) the outer name is the member and the
// inner one the parameter. The converter is held by reference and must outlive the console.
nxConverterConsole::nxConverterConsole(nxModelConverter& conv, FILE* commands)
    : conv(conv), commands(commands) {}

// Each pass takes one line, runs the command named by its first character that is not a space, and
// prompts again. F, S and T read their answers from the same stream, so in a command script the
// answers stand on the lines right after the command.
int nxConverterConsole::Run() {
  // These names stand until < or > gives real ones. The DXF writer prints both in its header, for
  // one.
  conv.inputName = "NO_IN_NAME";
  conv.outputName = "NO_OUT_NAME";
  Banner();
  conv.Log("\nEnter command (H for help)\n");
  std::string word;
  char line[kLineSize];
  // F and T read their answers into this same buffer, which overwrites the command; p must not be
  // used after that.
  while (ReadCommandLine(commands, line, kLineSize)) {
    const char* p = SkipSpace(line);
    if (!*p) continue;
    // The cast matters: toupper is undefined for a negative value other than EOF, and a byte above
    // 127 is negative where char is signed. p now stands past the letter, so "<cube.obj" needs no
    // space, and "quit" does the same as "Q".
    const char command = char(toupper(static_cast<unsigned char>(*p++)));
    switch (command) {
    case '<':
      // Without a word after the sign the name is emptied, so the previous file's name does not
      // stay in use.
      conv.inputName = TakeWord(p, word) ? word : "";
      // The old model is cleared before the read, so the new file replaces it and is not added to
      // it.
      conv.DATA_INIT();
      if (!conv.DATA_READ()) {
        conv.Log("\nINTERACT - Error!\n");
        conv.Log("  DATA_READ failed to read input data.\n");
        // What a failed read left is no model: start again from nothing.
        conv.DATA_INIT();
      }
      break;
    case '>':
      conv.outputName = TakeWord(p, word) ? word : "";
      // A failed write is only logged. The model is not reset here, so another name can be tried.
      if (!conv.DATA_WRITE()) {
        conv.Log("\nINTERACT - Error!\n");
        conv.Log("  OUTPUT_DATA failed to write output data.\n");
      }
      break;
    case 'B':
      // Any value but 1 turns into 1, so the flag holds just 0 or 1 from here on.
      conv.byteSwap = conv.byteSwap == 1 ? 0 : 1;
      conv.Log(conv.byteSwap ? "Byte_swapping reset to TRUE.\n"
                             : "Byte_swapping reset to FALSE.\n");
      break;
    case 'D':
      conv.debug = conv.debug == 1 ? 0 : 1;
      conv.Log(conv.debug ? "Debug reset to TRUE.\n" : "Debug reset to FALSE.\n");
      break;
    case 'F': {
      conv.Log("\n");
      conv.Log("  Enter a face index between 0 and %d:", conv.numFaces - 1);
      int face;
      // face has a value only when the entry was a number. FacePrint checks the range and logs a
      // refusal itself, so its answer is not needed here.
      if (ReadIntEntry(commands, &face, line, kLineSize)) {
        FacePrint(face);
      } else {
        conv.Log("\nFACE_PRINT - Error!\n");
        conv.Log("  But your requested value was not a number\n");
      }
      break;
    }
    case 'H': HelpList(); break;
    case 'I': RecentChanges(); break;
    case 'N': conv.RecomputeNormals(); break;
    case 'Q': conv.Log("\nINTERACT - Normal end of execution.\n"); return 1;
    case 'R':
      conv.FlipAllNormals();
      conv.Log("\nINTERACT - Note:\n");
      conv.Log("  Reversed node, face and vertex normals.\n");
      break;
    case 'S': FaceSubset(); break;
    // The braces are needed: ok and q are initialised here, and the case labels further down may
    // not jump past an initialisation in their own scope.
    case 'T': {
      conv.Log("\nFor now, we only offer point scaling.\n");
      conv.Log("Enter X, Y, Z scale factors:\n");
      float scale[3];
      bool ok = ReadEntry(commands, line, kLineSize);
      const char* q = line;
      // All three factors must stand on one line. The first one that fails stops the rest through
      // ok, and scaling starts only when all are read, so "2 1" leaves the points as they were.
      for (float& s : scale) ok = ok && TakeWord(q, word) && FloatWord(word, &s);
      if (!ok) {
        conv.Log("\nINTERACT - Error!\n");
        conv.Log("  The scale factors must be three numbers.\n");
        break;
      }
      for (int c = 0; c < 3; c++)
        for (int i = 0; i < conv.numPoints; i++) conv.pointXYZ[c][i] *= scale[c];
      // Uneven factors tilt the surfaces, so the old normals no longer fit. With 2, 1, 1 the plane
      // x + y = 0 becomes x/2 + y = 0, and its normal turns from (1, 1, 0) towards (1, 2, 0).
      conv.RecomputeNormals();
      break;
    }
    case 'U':
    case 'V': break;
    case 'W':
      if (conv.numFaces <= 0) break;
      for (int f = 0; f < conv.numFaces; f++) {
        const int order = conv.faceOrder[f];
        // Half the corners are enough, as each step swaps a pair: with five corners 0 and 4 change
        // places, then 1 and 3, and 2 stays. Running on to order would swap them all back.
        for (int j = 0; j < order / 2; j++) {
          const int k = order - 1 - j;
          std::swap(conv.faceVertex[j][f], conv.faceVertex[k][f]);
          // A corner's material and normal move with its vertex; left behind, they would belong to
          // another corner. The normals keep their directions here, and R is the command that
          // turns them.
          std::swap(conv.faceVertexMaterial[j][f], conv.faceVertexMaterial[k][f]);
          for (int c = 0; c < 3; c++)
            std::swap(conv.vertexNormal[c][j][f], conv.vertexNormal[c][k][f]);
        }
      }
      conv.Log("\nINTERACT - Note:\n");
      conv.Log("  Reversed face node ordering.\n");
      break;
    default:
      conv.Log("\nINTERACT: Warning!\n");
      conv.Log("  Your command was not recognized.\n");
      break;
    }
    // Reached by the commands that break out of the switch. Q returns before it, and a blank line
    // goes on without a new prompt.
    conv.Log("\nEnter command (H for help)\n");
  }
  return 1;
}

int nxConverterConsole::FacePrint(int face) {
  // With no faces the upper bound is -1, so every index is refused.
  if (face < 0 || face > conv.numFaces - 1) {
    conv.Log("\nFACE_PRINT - Error!\n");
    conv.Log("  But your requested value was %d\n", face);
    return 0;
  }
  conv.Log("\nFACE_PRINT\n");
  conv.Log("  Information about face %d\n", face);
  conv.Log("\n");
  conv.Log("  Number of vertices is %d\n", conv.faceOrder[face]);
  conv.Log("\n");
  conv.Log("  Vertex list:\n");
  conv.Log("    Vertex #, Node #, Material #, X, Y, Z:\n");
  conv.Log("\n");
  for (int j = 0; j < conv.faceOrder[face]; j++) {
    // The corner arrays take the corner first and the face second; the value found is the point's
    // index in pointXYZ.
    const int p = conv.faceVertex[j][face];
    conv.Log(" %d %d %d %f %f %f\n", j, p, conv.faceVertexMaterial[j][face],
             double(conv.pointXYZ[0][p]), double(conv.pointXYZ[1][p]), double(conv.pointXYZ[2][p]));
  }
  conv.Log("\n");
  conv.Log("  Face normal vector:\n");
  conv.Log("\n");
  conv.Log(" %f %f %f\n", double(conv.faceNormal[0][face]), double(conv.faceNormal[1][face]),
           double(conv.faceNormal[2][face]));
  conv.Log("\n");
  conv.Log("  Vertex face normals:\n");
  conv.Log("\n");
  // These normals are stored by face and corner, not by point, so a point shared by two faces may
  // show a different one in each.
  for (int j = 0; j < conv.faceOrder[face]; j++)
    conv.Log(" %d %f %f %f\n", j, double(conv.vertexNormal[0][j][face]),
             double(conv.vertexNormal[1][j][face]), double(conv.vertexNormal[2][j][face]));
  return 1;
}

// Works in two stages: KeepFaces cuts the faces down to the range, then the points those faces use
// are packed to the front and the corners renumbered to match. pointRemap carries the old-to-new
// numbers between the steps.
int nxConverterConsole::FaceSubset() {
  // Line items name points by index and are not renumbered below, so they are dropped; the count
  // and both arrays have to go together.
  conv.numLines = 0;
  conv.lineIndex.clear();
  conv.lineMaterial.clear();
  char line[kLineSize];
  conv.Log("\nEnter lowest face number to save between 0 and %d:\n", conv.numFaces - 1);
  int lo;
  if (!ReadIntEntry(commands, &lo, line, kLineSize) || lo < 0 || lo > conv.numFaces - 1) {
    conv.Log("Illegal choice!\n");
    return 0;
  }
  conv.Log("\nEnter highest face number to save between %d and %d:\n", lo, conv.numFaces - 1);
  int hi;
  // hi is compared only once it has been read. It may equal lo, which keeps a single face.
  if (!ReadIntEntry(commands, &hi, line, kLineSize) || hi < lo || hi > conv.numFaces - 1) {
    conv.Log("Illegal choice!\n");
    return 0;
  }
  // Both bounds are included: of six faces, 2 and 4 keep faces 2, 3 and 4. The flags are sized by
  // the face count before the cut, while the loops after KeepFaces use the count it leaves.
  std::vector<bool> keep(size_t(conv.numFaces), false);
  for (int f = lo; f <= hi; f++) keep[size_t(f)] = true;
  conv.KeepFaces(keep);

  // -1 marks a point no kept face uses; 0 marks a used one until its new number is known.
  conv.pointRemap.assign(size_t(conv.numPoints), -1);
  for (int f = 0; f < conv.numFaces; f++)
    for (int j = 0; j < conv.faceOrder[f]; j++) {
      const int p = conv.faceVertex[j][f];
      // A corner that names no point is passed over here and in the renumbering below, as it would
      // index outside pointRemap. It keeps its value.
      if (p >= 0 && p < conv.numPoints) conv.pointRemap[p] = 0;
    }
  int kept = 0;
  // With five points of which 1, 3 and 4 are used, pointRemap becomes -1, 0, -1, 1, 2 and kept
  // ends at 3. kept never runs ahead of i, so copying forward in place overwrites no point that is
  // still to be moved.
  for (int i = 0; i < conv.numPoints; i++) {
    if (conv.pointRemap[i] < 0) continue;
    conv.pointRemap[i] = kept;
    // The point's normal, colour and texture place go with it, so that a written model
    // keeps them.
    for (int c = 0; c < 3; c++) {
      conv.pointXYZ[c][kept] = conv.pointXYZ[c][i];
      conv.pointNormal[c][kept] = conv.pointNormal[c][i];
      conv.pointRGB[c][kept] = conv.pointRGB[c][i];
    }
    for (int c = 0; c < 2; c++) conv.pointUV[c][kept] = conv.pointUV[c][i];
    kept++;
  }
  for (int f = 0; f < conv.numFaces; f++)
    for (int j = 0; j < conv.faceOrder[f]; j++) {
      // p is a reference, so the new number goes straight into faceVertex: in the example above a
      // corner on point 4 now names point 2.
      int& p = conv.faceVertex[j][f];
      if (p >= 0 && p < conv.numPoints) p = conv.pointRemap[p];
    }
  // This comes last because the range tests above need the old count. Cut to 3 first, a corner on
  // point 4 would fail the test and keep its old number.
  conv.SetPointCount(kept);
  return 1;
}

void nxConverterConsole::Banner() {
  static const char* const kLines[] = {"\n",
                                       "Hello:  This is MORPHEX,\n",
                                       "  for 3D graphics file conversion.\n",
                                       "\n",
                                       "    \".3ds\"   3D Studio Max binary;\n",
                                       "    \".ase\"   3D Studio Max ASCII export;\n",
                                       "    \".dxf\"   DXF;\n",
                                       "    \".hrc\"   SoftImage hierarchy;\n",
                                       "    \".iv\"    SGI Open Inventor;\n",
                                       "    \".obj\"   WaveFront Advanced Visualizer;\n",
                                       "    \".pov\"   Persistence of Vision (output only);\n",
                                       "    \".smf\"   Simple mesh format, vertices and faces;\n",
                                       "    \".stl\"   ASCII StereoLithography;\n",
                                       "    \".stla\"  ASCII StereoLithography;\n",
                                       "    \".txt\"   Text (output only);\n",
                                       "    \".vla\"   VLA.\n",
                                       "\n",
                                       "  Current limits include:\n"};
  // Printed through "%s", so a percent sign in a line would be text and not a format.
  for (const char* line : kLines) conv.Log("%s", line);
  conv.Log("    as many faces, line items and points as memory holds.\n");
  conv.Log("\n");
  conv.Log("  Last modification: 18 November 1998.\n");
}

void nxConverterConsole::HelpList() {
  // This list is kept by hand apart from the switch in Run; a command added there needs its line
  // here too.
  static const char* const kLines[] = {"\n",
                                       "Commands:\n",
                                       "\n",
                                       "< file  Read input file;\n",
                                       "> file  Write output file;\n",
                                       "B       Switch the binary file byte-swapping mode;\n",
                                       "D       Switch the debugging mode;\n",
                                       "F       Print information about one face;\n",
                                       "H       Print this help list;\n",
                                       "I       Info, print out recent changes;\n",
                                       "N       Recompute normal vectors;\n",
                                       "Q       Quit;\n",
                                       "R       Reverse the normal vectors.\n",
                                       "S       Select face subset (NOT WORKING).\n",
                                       "T       Transform the data.\n",
                                       "W       Reverse the face node ordering.\n"};
  for (const char* line : kLines) conv.Log("%s", line);
}

void nxConverterConsole::RecentChanges() {
  conv.Log("\nRecent changes:\n");
  for (const char* line : kRecentChanges) conv.Log("%s", line);
}

void nxConverterConsole::PrintSizes() {
  conv.Log("\nPRINT_SIZES: Report data type sizes.\n");
  conv.Log("\n");
  conv.Log("  Type                Size     Min     Max\n");
  conv.Log("\n");
  // The host's own sizes and ranges: that is what the table is for.
  conv.Log("  char                %d       %d      %d\n", int(sizeof(char)), CHAR_MIN, CHAR_MAX);
  // sizeof gives a size_t, which may be wider than the int that %d reads, hence the casts in each
  // row.
  conv.Log("  unsigned char       %d       0       %d\n", int(sizeof(unsigned char)), UCHAR_MAX);
  conv.Log("  short int           %d       %d      %d\n", int(sizeof(short)), SHRT_MIN, SHRT_MAX);
  // USHRT_MAX usually has type int, as unsigned short promotes to it; the cast gives %u the
  // unsigned it expects.
  conv.Log("  unsigned short int  %d       0       %u\n", int(sizeof(unsigned short)),
           unsigned(USHRT_MAX));
  conv.Log("  int                 %d       %d      %d\n", int(sizeof(int)), INT_MIN, INT_MAX);
  conv.Log("  unsigned int        %d       0       %u\n", int(sizeof(unsigned)), UINT_MAX);
  // long is 4 bytes on 64-bit Windows and 8 on 64-bit Linux; %ld and %lu fit the limits on both.
  conv.Log("  long int            %d       %ld      %ld\n", int(sizeof(long)), LONG_MIN, LONG_MAX);
  conv.Log("  unsigned long int   %d       0       %lu\n", int(sizeof(unsigned long)), ULONG_MAX);
}
