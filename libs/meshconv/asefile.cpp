// ASCII scene export: nested "*KEYWORD { ... }" sections; the geometric objects become one mesh.
#include <cstring>

#include "meshconv/modelconverter.h"
#include "meshconv/textscan.h"
#include "meshconv/textwords.h"

using namespace nxmeshtext;

namespace {

struct SectionWords {
  const char* level;
  const char* nextWord[11];  // words whose line goes on with its next word
  const char* nextLine[11];  // words whose line is done
  const char* message;
};

// Sections whose keywords are checked; every other section's words are passed over.
const SectionWords kSections[] = {
    {"*GEOMOBJECT",
     {"*NODE_TM", "*MESH"},
     {"*NODE_NAME", "*PROP_CASTSHADOW", "*PROP_MOTIONBLUR", "*PROP_RECVSHADOW"},
     "Bad data in GEOMOBJECT, line %d\n"},
    {"*MESH",
     {"*MESH_CFACELIST", "*MESH_CVERTLIST", "*MESH_FACE_LIST", "*MESH_NORMALS", "*MESH_TFACELIST",
      "*MESH_TVERTLIST", "*MESH_VERTEX_LIST"},
     {"*MESH_NUMCVERTEX", "*MESH_NUMCVFACES", "*MESH_NUMFACES", "*MESH_NUMTVERTEX",
      "*MESH_NUMTVFACES", "*MESH_NUMVERTEX", "*TIMEVALUE"},
     "Bad data in MESH, line %d\n"},
    {"*MESH_CFACELIST", {}, {"*MESH_CFACE"}, "Bad data in MESH_CFACE, line %d\n"},
    {"*MESH_CVERTLIST", {}, {"*MESH_VERTCOL"}, "Bad data in MESH_CVERTLIST, line %d\n"},
    {"*MESH_FACE_LIST", {}, {"*MESH_FACE"}, "Bad data in MESH_FACE_LIST, line %d\n"},
    {"*MESH_NORMALS",
     {},
     {"*MESH_FACENORMAL", "*MESH_VERTEXNORMAL"},
     "Bad data in MESH_NORMALS, line %d\n"},
    {"*MESH_TFACELIST", {}, {"*MESH_TFACE"}, "Bad data in MESH_TFACE_LIST, line %d\n"},
    {"*MESH_TVERTLIST", {}, {"*MESH_TVERT"}, "Bad data in MESH_TVERTLIST, line %d\n"},
    {"*MESH_VERTEX_LIST", {}, {"*MESH_VERTEX"}, "Bad data in MESH_VERTEX_LIST, line %d\n"},
    {"*NODE_TM",
     {},
     {"*TM_ROW0", "*TM_ROW1", "*TM_ROW2", "*TM_ROW3", "*INHERIT_POS", "*INHERIT_ROT",
      "*INHERIT_SCL", "*NODE_NAME", "*TM_POS", "*TM_ROTANGLE", "*TM_ROTAXIS"},
     "Bad data in NODE_TM, line %d\n"},
    {"*SCENE",
     {},
     {"*SCENE_AMBIENT_STATIC", "*SCENE_BACKGROUND_STATIC", "*SCENE_FILENAME", "*SCENE_FIRSTFRAME",
      "*SCENE_FRAMESPEED", "*SCENE_LASTFRAME", "*SCENE_TICKSPERFRAME"},
     "Bad data in SCENE, line %d\n"},
};

// The node matrix keywords that do not fit the table's row of eleven.
const char* const kMoreNodeWords[] = {"*TM_SCALE", "*TM_SCALEAXIS", "*TM_SCALEAXISANG"};

bool InList(const char* const* list, int n, const char* word) {
  for (int i = 0; i < n && list[i]; i++)
    if (strcmp(list[i], word) == 0) return true;
  return false;
}

// Reads an integer that may follow white space.
NumberRead ReadIndex(const char*& p, int* value) {
  p = SkipSpace(p);
  return ReadInt(p, value);
}

}  // namespace

int nxModelConverter::ASE_READ(FILE* input) {
  int opened = 0, closed = 0, level = 0;
  int pointOffset = 0, faceOffset = 0;
  int normalFace = 0, normalSlot = 0;
  bool deepLogged = false;
  char word[LINE_SIZE], previous[LINE_SIZE], first[LINE_SIZE];
  previous[0] = 0;
  strcpy(levelName[0], "Top");
  // A number that is no number, or out of range, makes its item bad.
  auto number = [this](NumberRead read) {
    if (read != kNumber) numBad++;
    return read == kNumber;
  };

  while (READ_LINE(input)) {
    const char* p = inputLine;
    first[0] = 0;
    for (bool atFirst = true; nxmeshtext::TakeWord(p, word);
         atFirst = false, strcpy(previous, word)) {
      if (atFirst) strcpy(first, word);
      if (strcmp(word, "{") == 0) {
        level = ++opened - closed;
        if (level < MAX_LEVELS) {
          strcpy(levelName[level], previous);
        } else if (!deepLogged) {
          Log("\nASE_READ - Sections nested deeper than %d levels are skipped (line %d).\n",
              MAX_LEVELS - 1, numTextLines);
          deepLogged = true;
        }
      } else if (strcmp(word, "}") == 0) {
        level = opened - ++closed;
        if (closed > opened) {
          Log("\nASE_READ - Fatal error!\n");
          Log("  Extraneous right bracket on line %d\n", numTextLines);
          Log("Currently processing field:\n");
          Log("%s\n", levelName[0]);
          return 0;
        }
      }
      if (strcmp(first, "*3DSMAX_ASCIIEXPORT") == 0 || strcmp(first, "*COMMENT") == 0) break;
      // Words within sections too deep to name are passed over.
      const char* section = level < MAX_LEVELS ? levelName[level] : "";
      const SectionWords* known = nullptr;
      for (const SectionWords& s : kSections)
        if (strcmp(s.level, section) == 0) known = &s;
      if (!known) continue;
      const bool isBrace = strcmp(word, "{") == 0 || strcmp(word, "}") == 0;
      const bool nodeTM = strcmp(section, "*NODE_TM") == 0;
      if (isBrace) {
        if (strcmp(word, "{") == 0 && strcmp(section, "*MESH_VERTEX_LIST") == 0)
          pointOffset = numPoints;
        if (strcmp(word, "{") == 0 && strcmp(section, "*MESH_FACE_LIST") == 0)
          faceOffset = numFaces;
        if (strcmp(word, "{") == 0 && nodeTM)
          for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) transform[r][c] = r == c ? 1.0f : 0.0f;
        continue;
      }
      if (InList(known->nextWord, 11, word)) continue;
      const bool vertexLine = strcmp(word, "*MESH_VERTEX") == 0;
      if (!InList(known->nextLine, 11, word) && !(nodeTM && InList(kMoreNodeWords, 3, word))) {
        numBad++;
        Log(known->message, numTextLines);
        break;
      }
      if (vertexLine && !atFirst) {
        numBad++;
        Log(known->message, numTextLines);
        break;
      }
      if (strcmp(word, "*MESH_VERTCOL") == 0) {
        int i;
        float rgb[3];
        bool ok = number(ReadIndex(p, &i));
        for (float& v : rgb) ok = number(ReadFloat(p, &v)) && ok;
        const int point = i + pointOffset;
        if (!ok || point < 0 || point >= MAX_POINTS) {
          if (ok) numBad++;
        } else {
          for (int c = 0; c < 3; c++) pointRGB[c][point] = rgb[c];
        }
      } else if (strcmp(word, "*MESH_FACE") == 0) {
        const int f = numFaces++;
        int n;
        ReadIndex(p, &n);               // the face number: faces count in file order
        nxmeshtext::TakeWord(p, word);  // the colon behind it
        if (f >= MAX_FACES) break;
        faceOrder[f] = 0;
        for (const char* label : {"A:", "B:", "C:", "D:"}) {
          if (!nxmeshtext::TakeWord(p, word) || strcmp(word, label) != 0) break;
          int corner;
          if (!number(ReadIndex(p, &corner))) break;
          const int j = faceOrder[f]++;
          faceVertex[j][f] = corner + pointOffset;
          faceVertexMaterial[j][f] = 0;
        }
      } else if (strcmp(word, "*MESH_FACENORMAL") == 0) {
        int f;
        float xyz[3];
        bool ok = number(ReadIndex(p, &f));
        for (float& v : xyz) ok = number(ReadFloat(p, &v)) && ok;
        // Face numbers count within their object, whose faces follow the earlier objects'.
        normalFace = ok ? f + faceOffset : -1;
        normalSlot = 0;
        if (normalFace >= 0 && normalFace < MAX_FACES)
          for (int c = 0; c < 3; c++) faceNormal[c][normalFace] = xyz[c];
        else if (ok) numBad++;
      } else if (strcmp(word, "*MESH_VERTEXNORMAL") == 0) {
        int i;
        float xyz[3];
        bool ok = number(ReadIndex(p, &i));
        for (float& v : xyz) ok = number(ReadFloat(p, &v)) && ok;
        if (ok && normalFace >= 0 && normalFace < MAX_FACES && normalSlot < MAX_ORDER)
          for (int c = 0; c < 3; c++) vertexNormal[c][normalSlot][normalFace] = xyz[c];
        normalSlot++;
      } else if (vertexLine) {
        int i;
        float xyz[3];
        bool ok = number(ReadIndex(p, &i));
        for (float& v : xyz) ok = number(ReadFloat(p, &v)) && ok;
        const int point = i + pointOffset;
        if (!ok || point < 0) {
          if (ok) numBad++;
        } else {
          if (point + 1 > numPoints) numPoints = point + 1;
          if (point < MAX_POINTS)
            for (int r = 0; r < 3; r++)
              pointXYZ[r][point] = transform[r][0] * xyz[0] + transform[r][1] * xyz[1] +
                                   transform[r][2] * xyz[2] + transform[r][3];
        }
      } else if (strncmp(word, "*TM_ROW", 7) == 0 && word[7] >= '0' && word[7] <= '3' && !word[8]) {
        const int k = word[7] - '0';
        float uvw[3];
        bool ok = true;
        for (float& v : uvw) ok = number(ReadFloat(p, &v)) && ok;
        if (ok)
          for (int r = 0; r < 3; r++) transform[r][k] = uvw[r];
      }
      break;  // every data line is done with its keyword
    }
  }
  const int faces = numFaces < MAX_FACES ? numFaces : MAX_FACES;
  const int points = numPoints < MAX_POINTS ? numPoints : MAX_POINTS;
  for (int f = 0; f < faces; f++)
    for (int j = 0; j < 3 && j < faceOrder[f]; j++) {
      const int point = faceVertex[j][f];
      if (point >= 0 && point < points)
        for (int c = 0; c < 3; c++) vertexRGB[c][j][f] = pointRGB[c][point];
    }
  return 1;
}

int nxModelConverter::ASE_WRITE(FILE* output) {
  int lines = 0;
  auto put = [&](const char* text) {
    fputs(text, output);
    lines++;
  };
  put("*3DSMAX_ASCIIEXPORT 200\n");
  fprintf(output, "*COMMENT \"%s, created by MORPHEX.\"\n", outputName.c_str());
  fprintf(output, "*COMMENT \"Original data in %s\"\n", inputName.c_str());
  lines += 2;
  for (const char* line :
       {"*SCENE {\n", "  *SCENE_FILENAME \"\"\n", "  *SCENE_FIRSTFRAME 0\n",
        "  *SCENE_LASTFRAME 100\n", "  *SCENE_FRAMESPEED 30\n", "  *SCENE_TICKSPERFRAME 160\n",
        "  *SCENE_BACKGROUND_STATIC 0.0000 0.0000 0.0000\n",
        "  *SCENE_AMBIENT_STATIC 0.0431 0.0431 0.0431\n", "}\n", "*GEOMOBJECT {\n"})
    put(line);
  fprintf(output, "  *NODE_NAME \"%s\"\n", objectName);
  lines++;
  for (const char* line :
       {"  *NODE_TM {\n", "    *NODE_NAME \"Object01\"\n", "    *INHERIT_POS 0 0 0\n",
        "    *INHERIT_ROT 0 0 0\n", "    *INHERIT_SCL 0 0 0\n",
        "    *TM_ROW0 1.0000 0.0000 0.0000\n", "    *TM_ROW1 0.0000 1.0000 0.0000\n",
        "    *TM_ROW2 0.0000 0.0000 1.0000\n", "    *TM_ROW3 0.0000 0.0000 0.0000\n",
        "    *TM_POS 0.0000 0.0000 0.0000\n", "    *TM_ROTAXIS 0.0000 0.0000 0.0000\n",
        "    *TM_ROTANGLE 0.0000\n", "    *TM_SCALE 1.0000 1.0000 1.0000\n",
        "    *TM_SCALEAXIS 0.0000 0.0000 0.0000\n", "    *TM_SCALEAXISANG 0.0000\n", "  }\n",
        "  *MESH {\n", "    *TIMEVALUE 0\n"})
    put(line);
  // Only triangles and quadrilaterals have a form here; the faces written are numbered in
  // order so that each normal meets its own face.
  int written = 0;
  for (int f = 0; f < numFaces; f++)
    if (faceOrder[f] == 3 || faceOrder[f] == 4) written++;
  fprintf(output, "    *MESH_NUMVERTEX %d\n", numPoints);
  fprintf(output, "    *MESH_NUMFACES %d\n", written);
  lines += 2;
  put("    *MESH_VERTEX_LIST {\n");
  for (int i = 0; i < numPoints; i++) {
    fprintf(output, "      *MESH_VERTEX %d %f %f %f\n", i, double(pointXYZ[0][i]),
            double(pointXYZ[1][i]), double(pointXYZ[2][i]));
    lines++;
  }
  put("    }\n");
  put("    *MESH_FACE_LIST {\n");
  int n = 0;
  for (int f = 0; f < numFaces; f++) {
    if (faceOrder[f] == 3) {
      fprintf(output, "      *MESH_FACE %d: A: %d B: %d C: %d", n++, faceVertex[0][f],
              faceVertex[1][f], faceVertex[2][f]);
      fprintf(output, " AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING *MESH_MTLID 1\n");
    } else if (faceOrder[f] == 4) {
      fprintf(output, "      *MESH_FACE %d: A: %d B: %d C: %d D: %d", n++, faceVertex[0][f],
              faceVertex[1][f], faceVertex[2][f], faceVertex[3][f]);
      fprintf(output, " AB: 1 BC: 1 CD: 1 DA: 1 *MESH_SMOOTHING *MESH_MTLID 1\n");
    } else {
      continue;
    }
    lines++;
  }
  put("    }\n");
  put("    *MESH_NUMTVERTEX 0\n");
  put("    *MESH_NUMCVERTEX 0\n");
  put("    *MESH_NORMALS {\n");
  n = 0;
  for (int f = 0; f < numFaces; f++) {
    if (faceOrder[f] != 3 && faceOrder[f] != 4) continue;
    fprintf(output, "      *MESH_FACENORMAL %d %f %f %f\n", n++, double(faceNormal[0][f]),
            double(faceNormal[1][f]), double(faceNormal[2][f]));
    lines++;
    for (int j = 0; j < faceOrder[f]; j++) {
      fprintf(output, "      *MESH_VERTEXNORMAL %d %f %f %f\n", faceVertex[j][f],
              double(vertexNormal[0][j][f]), double(vertexNormal[1][j][f]),
              double(vertexNormal[2][j][f]));
      lines++;
    }
  }
  for (const char* line : {"    }\n", "  }\n", "  *PROP_MOTIONBLUR 0\n", "  *PROP_CASTSHADOW 1\n",
                           "  *PROP_RECVSHADOW 1\n", "}\n"})
    put(line);
  Log("\nASE_WRITE - Wrote %d text lines;\n", lines);
  return 1;
}
