// The editor's command codes: every menu item, key binding and tool button sends one of them to
// the application. They sit above the windowing system's own codes, at 0x80000000 + n.
#ifndef NX_ROOMSMITH_APP_COMMANDS_H
#define NX_ROOMSMITH_APP_COMMANDS_H

#include <cstdint>

// Numbers the editor's commands, its window ids and the information pane's value fields from one
// small index each, with the top bit set to mark the number as the editor's own. nxRsCode packs an
// index into a code and nxRsIndex takes it out again, so the pair must agree on the base bit and
// on the index range 0 to 0xff. The three sets share that range and overlap in value. A number
// therefore has a meaning only together with where it is used: as a command, as a component id or
// as a pane field.
const uint32_t kRsCommandBase = 0x80000000u;

// The code of editor command n; codes are carried in int fields of events and component ids.
constexpr int nxRsCode(const int n) { return static_cast<int>(kRsCommandBase | uint32_t(n)); }
// The n of an editor code, or -1 for any other code.
constexpr int nxRsIndex(const int code) {
  // The code goes back to unsigned first because with the top bit set it is a negative int. The
  // limit of 0xff keeps other numbers with that bit from passing: 0x80000031 gives 0x31, plain
  // 0x31 gives -1 for want of the bit, and an int of -1 (0xffffffff) gives -1 because 0x7fffffff
  // is left over. A result of 0 or more proves only the range, not that a command with that index
  // exists.
  return (uint32_t(code) & kRsCommandBase) && (uint32_t(code) & ~kRsCommandBase) <= 0xff
             ? int(uint32_t(code) & ~kRsCommandBase)
             : -1;
}

// The underlying type is fixed to int so that the enumerators, all negative as ints, have the same
// type as the event fields that carry them. Each value is written out, so adding or removing an
// entry does not shift the others.
enum nxEditorCommand : int {
  nxcmdRsAbout = nxRsCode(0x00),
  nxcmdRsWindowList = nxRsCode(0x01),
  nxcmdRsToolBox = nxRsCode(0x02),
  nxcmdRsWindowManager = nxRsCode(0x03),
  nxcmdRsInformation = nxRsCode(0x04),
  nxcmdRsCreateDraftView = nxRsCode(0x05),
  nxcmdRsSetupDraftView = nxRsCode(0x06),
  nxcmdRsCreate3DView = nxRsCode(0x07),
  nxcmdRsSetup3DView = nxRsCode(0x08),
  nxcmdRsVertexGroup = nxRsCode(0x09),
  nxcmdRsInsertVertex = nxRsCode(0x0a),
  nxcmdRsDeleteVertex = nxRsCode(0x0b),
  nxcmdRsDeleteSelectedVertices = nxRsCode(0x0c),
  nxcmdRsDeleteSelectedPolygons = nxRsCode(0x0d),
  nxcmdRsPortal = nxRsCode(0x0e),
  nxcmdRs2DPresetGroup = nxRsCode(0x0f),
  nxcmdRsCreateTriangle = nxRsCode(0x10),
  nxcmdRsCreateSquare = nxRsCode(0x11),
  nxcmdRsCreateHexagon = nxRsCode(0x12),
  nxcmdRsCreateOctagon = nxRsCode(0x13),
  nxcmdRsCreateNGon = nxRsCode(0x14),
  nxcmdRs3DPresetGroup = nxRsCode(0x15),
  nxcmdRsCreateBox = nxRsCode(0x16),
  nxcmdRsCreatePrism = nxRsCode(0x17),
  nxcmdRsCreatePyramid = nxRsCode(0x18),
  nxcmdRsCreateTorus = nxRsCode(0x19),
  nxcmdRsCreateSphere = nxRsCode(0x1a),
  nxcmdRsCreateLight = nxRsCode(0x1b),
  nxcmdRsConnectGroup = nxRsCode(0x1c),
  nxcmdRsConnect = nxRsCode(0x1d),
  nxcmdRsTriangleFan = nxRsCode(0x1e),
  nxcmdRsTriangleStrip = nxRsCode(0x1f),
  nxcmdRsQuadStrip = nxRsCode(0x20),
  nxcmdRsSelectGroup = nxRsCode(0x21),
  nxcmdRsSelectVertices = nxRsCode(0x22),
  nxcmdRsDeselectVertices = nxRsCode(0x23),
  nxcmdRsInvertVertices = nxRsCode(0x24),
  nxcmdRsSelectPolygons = nxRsCode(0x25),
  nxcmdRsDeselectPolygons = nxRsCode(0x26),
  nxcmdRsInvertPolygons = nxRsCode(0x27),
  nxcmdRsPolygonInfo = nxRsCode(0x28),
  nxcmdRsSelectAllVertices = nxRsCode(0x29),
  nxcmdRsDeselectAllVertices = nxRsCode(0x2a),
  nxcmdRsInvertAllVertices = nxRsCode(0x2b),
  nxcmdRsSelectAllPolygons = nxRsCode(0x2c),
  nxcmdRsDeselectAllPolygons = nxRsCode(0x2d),
  nxcmdRsInvertAllPolygons = nxRsCode(0x2e),
  nxcmdRsAutoPortal = nxRsCode(0x2f),
  nxcmdRsModifyGroup = nxRsCode(0x30),
  nxcmdRsMove = nxRsCode(0x31),
  nxcmdRsScale2D = nxRsCode(0x32),
  nxcmdRsScale3D = nxRsCode(0x33),
  nxcmdRsRotate = nxRsCode(0x34),
  nxcmdRsAxis = nxRsCode(0x35),
  nxcmdRsLayout1 = nxRsCode(0x36),
  nxcmdRsLayout2 = nxRsCode(0x37),
  nxcmdRsLayout3 = nxRsCode(0x38),
  nxcmdRsLayout4 = nxRsCode(0x39),
  nxcmdRsCloseAll = nxRsCode(0x3a),
  nxcmdRsResetLayout = nxRsCode(0x3b),
  nxcmdRsRotateView = nxRsCode(0x3c),
  nxcmdRsZoomView = nxRsCode(0x3d),
  nxcmdRsToggleGrid = nxRsCode(0x3e),
  nxcmdRsToggleAxes = nxRsCode(0x3f),
  nxcmdRsZoomRectangle = nxRsCode(0x40),
  nxcmdRsSlideView = nxRsCode(0x41),
  nxcmdRsCreateRoom = nxRsCode(0x42),
  nxcmdRsCreateSector = nxRsCode(0x43),
  nxcmdRsCreateThing = nxRsCode(0x44),
  nxcmdRsCreateSprite = nxRsCode(0x45),
  nxcmdRsModelProperties = nxRsCode(0x46),
  nxcmdRsModelManager = nxRsCode(0x47),
  nxcmdRsClearModel = nxRsCode(0x48),
  nxcmdRsDeleteModel = nxRsCode(0x49),
  nxcmdRsNextFrame = nxRsCode(0x4a),
  nxcmdRsPreviousFrame = nxRsCode(0x4b),
  nxcmdRsInsertFrame = nxRsCode(0x4c),
  nxcmdRsDeleteFrame = nxRsCode(0x4d),
  // 0x4e has no command, and neither have 0x50 to 0x55 below; nxRsIndex still returns an index for
  // those codes.
  nxcmdRsModelChanged = nxRsCode(0x4f),
  nxcmdRsFit = nxRsCode(0x56),
  nxcmdRsOrigin = nxRsCode(0x57),
  nxcmdRsOpenWorld = nxRsCode(0x58),
  nxcmdRsSaveWorld = nxRsCode(0x59),
  nxcmdRsOpenModel = nxRsCode(0x5a),
  nxcmdRsSaveModel = nxRsCode(0x5b),
  nxcmdRsNewWorld = nxRsCode(0x5c),
  // Edit > Modify > Light: a light of the current model dragged to a new place, or deleted.
  nxcmdRsMoveLight = nxRsCode(0x5d),
  // The highest command index in use; nxRsIndex would turn away one above 0xff.
  nxcmdRsDeleteLight = nxRsCode(0x5e)
};

// Component ids of the editor's windows.
const int kRsIdToolBox = nxRsCode(0x00);
// Equal in value to nxcmdRsCreateTriangle, as kRsIdInformation is to nxcmdRsQuadStrip, so an id
// must not be tested against command codes.
const int kRsIdWindowManager = nxRsCode(0x10);
const int kRsIdInformation = nxRsCode(0x20);
const int kRsIdAccelerator = nxRsCode(0x40);
const int kRsIdDraftWindow = nxRsCode(0x50);
const int kRsIdCameraWindow = nxRsCode(0x60);

// Value fields of the information pane.
const int kRsInfoPointerX = nxRsCode(0x21);
// The fields run on from kRsIdInformation (0x20) without a gap.
const int kRsInfoPointerY = nxRsCode(0x22);
const int kRsInfoPointerZ = nxRsCode(0x23);
const int kRsInfoViewX = nxRsCode(0x24);
const int kRsInfoViewY = nxRsCode(0x25);
const int kRsInfoViewZ = nxRsCode(0x26);
const int kRsInfoPhi = nxRsCode(0x27);
const int kRsInfoTheta = nxRsCode(0x28);
const int kRsInfoScale = nxRsCode(0x29);
const int kRsInfoVertices = nxRsCode(0x2a);
const int kRsInfoPolygons = nxRsCode(0x2b);
const int kRsInfoLights = nxRsCode(0x2c);
const int kRsInfoTextures = nxRsCode(0x2d);
const int kRsInfoFrames = nxRsCode(0x2e);
// Ends the block: with 0x21 to 0x2f all taken, a further field needs an index from elsewhere.
const int kRsInfoHint = nxRsCode(0x2f);

#endif
