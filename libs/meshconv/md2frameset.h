// The animation frames of an MD2 model: every frame holds the coordinates of all points.
#ifndef NX_MESHCONV_MD2FRAMESET_H
#define NX_MESHCONV_MD2FRAMESET_H

#include <vector>

#include "meshconv/modelconverter.h"

struct nxMd2Frame {
  char name[16];           // as in the file: zero-padded, not always terminated
  std::vector<float> xyz;  // x, y, z of each point, in point order
};

class nxMd2FrameSet : public nxModelFrameSet {
 public:
  nxMd2FrameSet(nxModelConverter* owner, std::vector<nxMd2Frame>&& frames, int count)
      : nxModelFrameSet(owner), frames(std::move(frames)), count(count) {}

  int LastFrameIndex() const override { return count - 1; }
  int SelectFrame(int index) override;

  std::vector<nxMd2Frame> frames;
  int count;
};

#endif
