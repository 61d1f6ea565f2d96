// The renderer's shader sources, in the common subset of GLSL ES 3.00 and GLSL 3.30 (no version line:
// Program adds the one for the context). Kept in one place so the ES check compiles every one of them.
#pragma once

#include <string>
#include <vector>

namespace heist::gl::shaders {

struct Source {
  const char* name;
  const char* vertex;
  const char* fragment;
};

extern const Source kLit;     // meshes: sun, shadows, fog, sea waves, the view-clearing cut (see lit())
extern const Source kShadow;  // depth from the sun
extern const Source kSky;     // the background gradient
extern const Source kLines;   // debug lines
extern const Source kText3D;  // price labels in the world
extern const Source kUI;      // interface rectangles, shapes and text

// The lit program's variants: one per kind of surface (0 a wall or prop, 1 the sea, 2 the ground, 3 a
// character, 4 unlit), each also with the view-clearing cut, for the pieces the mask may cut while it is grown.
constexpr int kLitKinds = 5;
const Source& lit(int kind, bool masked);
std::vector<Source> all();

}  // namespace heist::gl::shaders
