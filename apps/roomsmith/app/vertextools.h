// The vertex tools of the draft views: a vertex inserted where the user clicks, a vertex picked
// under the pointer (through a pop-up chooser when several lie there) to be deleted or
// connected, and the chain of picked vertices that the connect, fan, strip and quad-strip tools
// turn into polygons. The tools themselves are members of nxDraftView.
#ifndef NX_ROOMSMITH_APP_VERTEXTOOLS_H
#define NX_ROOMSMITH_APP_VERTEXTOOLS_H

#include <cstdint>

// The most vertices one chain holds (a polygon has at most 16 corners).
const int kConnectChainMax = 16;
// The pixel that asks ConnectClick to close the chain instead of picking a vertex.
const int kConnectClose = 0x7FFFFFFF;
// The command of the chooser's item for vertex i is this plus i.
const int nxcmdRsChooseVertex = static_cast<int>(0x90000000u);

// The vertices a connect-family tool has picked so far, in click order. One chain serves every
// draft view, so a figure can be picked across views.
class nxEditorModel;

struct nxConnectState {
  int connect_chain[kConnectChainMax] = {};
  int connect_count = 0;  // 0 when no chain is open
  // The model whose vertices the chain names (compared only, never dereferenced) and its vertex
  // count at the last pick: vertices removed since have renumbered the rest.
  const nxEditorModel* model = nullptr;
  int vertexCount = 0;

  bool Holds(int vertex) const;
  // False, the chain unchanged, when it is full.
  bool Append(int vertex);
  // After a polygon of the whole chain was made, keeps the vertices the next polygon of the
  // tool's figure starts with (fan c0 c2, strip c2 c1, quad strip c[n-1] c[n-2]).
  void ContinueFigure(int mode);
};

extern nxConnectState connectState;

// The modes whose clicks collect a chain: connect, triangle fan, triangle strip, quad strip.
bool IsConnectMode(int mode);
// The modes the vertex tools handle in a draft view: insert and delete vertex and the connect
// family.
bool IsVertexToolMode(int mode);

#endif
