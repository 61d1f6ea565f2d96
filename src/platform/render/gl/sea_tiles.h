// The renderer's own sea, laid as square tiles over the part of the sea's plane the view takes in, leaving
// out the tiles that lie inside an opaque box (an island's ground): a software rasteriser with
// multisampling pays for every fragment a piece covers, also where something nearer hides it. Plain maths,
// made per frame by the renderer.
#pragma once

#include <vector>

#include "platform/scene/math.h"

namespace heist::gl {

struct SeaTiles {
  float size = 0.0f;          // a tile's side, units: a power of two, so that neighbouring tiles meet exactly
  std::vector<Vec2> centres;  // x and z of each tile's centre, on the sea's plane
};

// `viewProj`: the view; `level`: the sea's height; `boxes`: the model matrices of opaque boxes (a unit box
// placed), any of which may hide tiles that lie wholly inside it; `camera`: where the view is seen from (a
// box it stands in hides nothing). At most about `most` tiles: bigger ones when the view takes in more.
SeaTiles seaTiles(const Mat4& viewProj, float level, const std::vector<Mat4>& boxes, const Vec3& camera,
                  int most = 2048);

}  // namespace heist::gl
