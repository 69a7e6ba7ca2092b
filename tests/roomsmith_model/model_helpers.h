// Small builders of models and a draft view that records what a model draws.
#ifndef NX_TESTS_ROOMSMITH_MODEL_HELPERS_H
#define NX_TESTS_ROOMSMITH_MODEL_HELPERS_H

#include <initializer_list>
#include <ostream>
#include <vector>

#include "roomsmith/model/editormodel.h"
#include "roomsmith/model/modelview.h"

inline nxEditorVertex Vertex(float x, float y, float z) {
  nxEditorVertex v;
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}

// Adds each point as a vertex (equal points share one, as AddVertex says).
inline void AddPoints(nxEditorModel& model, std::initializer_list<nxVec3> points) {
  for (const nxVec3& p : points) model.AddVertex(Vertex(p.x, p.y, p.z), nullptr);
}

// A new polygon of the model with the indices; not added to it.
inline nxEditorPolygon* Polygon(nxEditorModel& model, const std::vector<int>& indices) {
  nxEditorPolygon* const polygon = new nxEditorPolygon(&model);
  for (const int i : indices) polygon->AddIndex(i);
  return polygon;
}

inline std::vector<int> Indices(const nxEditorPolygon& polygon) {
  std::vector<int> out;
  for (int k = 0; k < polygon.IndexCount(); k++) out.push_back(polygon.Index(k));
  return out;
}

// Ten pixels per world unit in x and y, the depth z; the pending transform is a move. The
// palette holds 100 + its entry until the model writes into it.
class FakeView final : public nxModelView {
 public:
  struct Stroke {
    int x1, y1, x2, y2, entry, color;
    bool operator==(const Stroke& o) const {
      return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 && entry == o.entry &&
             color == o.color;
    }
    friend std::ostream& operator<<(std::ostream& out, const Stroke& l) {
      return out << "(" << l.x1 << "," << l.y1 << ")-(" << l.x2 << "," << l.y2 << ") entry "
                 << l.entry << " colour " << l.color;
    }
  };

  FakeView() {
    for (int i = 0; i < 16; i++) palette[i] = 100 + i;
  }

  nxVec2 WorldToScreen(const nxVec3& p) const override { return nxVec2(p.x * 10, p.y * 10); }
  nxVec3 WorldToView(const nxVec3& p) const override { return nxVec3(p.x * 10, p.y * 10, p.z); }
  nxVec3 ApplyPreview(const nxVec3& p) const override { return p + move; }
  nxVec2 ProjectPreview(const nxVec3& p) const override { return WorldToScreen(p + move); }
  int GetPaletteColor(int entry) const override { return palette[entry]; }
  void SetPaletteColor(int entry, int color) override { palette[entry] = color; }
  void Line(int x1, int y1, int x2, int y2, int entry) override {
    lines.push_back({x1, y1, x2, y2, entry, palette[entry]});
  }
  bool VerticesAsCrosses() const override { return crosses; }

  nxVec3 move{0, 0, 0};
  bool crosses = true;
  int palette[16];
  std::vector<Stroke> lines;
};

#endif
