// The animation frames of an MD2 model, kept as the file packs them: a frame's coordinates are
// worked out when it is selected, so that a model of many frames loads in the time of one.
#ifndef NX_MESHCONV_MD2FRAMESET_H
#define NX_MESHCONV_MD2FRAMESET_H

#include <cstdint>
#include <vector>

#include "meshconv/model.h"
#include "meshconv/wholefile.h"

class nxMd2FrameSet : public nxModelFrameSet {
 public:
  // file: the whole file, checked; frames start at offset, frameSize bytes each; pointVertex:
  // the file's vertex of each point of the owner.
  nxMd2FrameSet(nxModel* owner, nxFileBytes&& file, size_t offset, size_t frameSize, int count,
                std::vector<uint16_t>&& pointVertex)
      : nxModelFrameSet(owner),
        file(std::move(file)),
        offset(offset),
        frameSize(frameSize),
        count(count),
        pointVertex(std::move(pointVertex)) {}

  int LastFrameIndex() const override { return count - 1; }
  int SelectFrame(int index) override;

 private:
  nxFileBytes file;
  size_t offset, frameSize;
  int count;
  std::vector<uint16_t> pointVertex;
};

#endif
