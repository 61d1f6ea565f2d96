/*
 * Holds the GLSL bodies of the programs and builds the lit program's variants out of a single
 * source. The bodies carry no version line, because Program puts the header in front when it
 * compiles them. The lit and shadow programs read the same per-instance inputs, and the lit
 * fragment stage compares its point in the sun's box with the depth map the shadow program fills.
 * The other programs take ready-made vertices: clip space for the sky, world space for lines and
 * labels, pixels with y downward for the interface, whose shapes each become a signed distance
 * (negative inside) that is turned into edge coverage.
 */
#include "platform/render/gl/shader_sources.h"

#include <string>

namespace heist::gl::shaders {

// Instance attributes shared by the lit and shadow programs: the model matrix in four columns, the
// material colour and the flags (x: takes shadows, y: cut by the mask, z: the sea swells, w: the kind of
// surface: 0 a wall or prop, 1 the sea, 2 the ground, 3 a character, 4 unlit).
#define HEIST_INSTANCE_INPUTS               \
  "layout(location = 0) in vec3 aPos;\n"    \
  "layout(location = 1) in vec3 aNormal;\n" \
  "layout(location = 2) in vec4 iM0;\n"     \
  "layout(location = 3) in vec4 iM1;\n"     \
  "layout(location = 4) in vec4 iM2;\n"     \
  "layout(location = 5) in vec4 iM3;\n"     \
  "layout(location = 6) in vec4 iColour;\n" \
  "layout(location = 7) in vec4 iFlags;\n"

// The lit program comes in one variant per kind of surface (HEIST_KIND: 0 a wall or prop, 1 the sea,
// 2 the ground, 3 a character, 4 unlit), each with only its own shading: a software rasteriser runs every
// side of a branch for every pixel, so a shader that chose at run time would pay for all kinds at once.
const Source kLit{"lit", HEIST_INSTANCE_INPUTS R"(
#ifndef HEIST_KIND
#define HEIST_KIND 0
#endif
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uTime;
out vec3 vWorld;
out vec3 vNormal;
// A piece's colour and flags are the same at all its corners: not interpolated.
flat out vec4 vColour;
flat out vec2 vFlags;
out vec3 vLight;  // where the point lies in the sun's box (orthographic: no w)
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 world = m * vec4(aPos, 1.0);
#if HEIST_KIND == 1
  // The sea: a gentle swell, in world space so neighbouring tiles meet (flags.z: the scene's own sea swells,
  // the renderer's flat one does not).
  world.y += iFlags.z * (0.08 * sin(world.x * 0.35 + uTime * 1.3) + 0.06 * sin(world.z * 0.5 + uTime * 0.9));
#endif
  // Normals through the inverse scale: M (n / s^2) = R S^-1 n for M = R S.
  vec3 s2 = vec3(dot(iM0.xyz, iM0.xyz), dot(iM1.xyz, iM1.xyz), dot(iM2.xyz, iM2.xyz));
  vNormal = mat3(m) * (aNormal / max(s2, vec3(1e-8)));
  vWorld = world.xyz;
  vColour = iColour;
  vFlags = iFlags.xy;
  vLight = (uLightViewProj * world).xyz;
  gl_Position = uViewProj * world;
}
)",
                  R"(
#ifndef HEIST_KIND
#define HEIST_KIND 0
#endif
in vec3 vWorld;
in vec3 vNormal;
flat in vec4 vColour;
flat in vec2 vFlags;  // x: takes shadows, y: cut by the mask
in vec3 vLight;
uniform vec3 uSunDir;       // toward the sun
uniform vec3 uSunColour;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform vec3 uCamForward;
uniform vec3 uFogColour;
uniform float uFogStart;
uniform float uFogEnd;
uniform float uShadowsOn;
uniform float uTime;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform float uMaskOn;
uniform mat4 uMaskInv;      // world to the mask sphere's unit space (radius 0.5)
uniform float uMaskDepth;   // the mask centre's distance along the view
out vec4 fragColour;

#if HEIST_KIND != 4
float shadowAt(vec3 n) {
  vec3 p = vLight * 0.5 + 0.5;
  float bias = 0.0015 + 0.003 * (1.0 - clamp(dot(n, uSunDir), 0.0, 1.0));
  float z = p.z - bias;
#if HEIST_KIND == 2
  // On the ground (floors too), where shadows fall long and flat: two taps of the filtered comparison (each
  // the 2x2 texels around it weighed by distance), three quarters of a texel off the point on either side
  // of a diagonal, so a shadow's edge fades over about three texels and the steps of the map's grid do not
  // show where a wall's shadow crosses a floor.
  float o = 0.75 * uShadowTexel;
  float lit = 0.5 * (texture(uShadowMap, vec3(p.xy + vec2(-o, o), z)) + texture(uShadowMap, vec3(p.xy + vec2(o, -o), z)));
#else
  // One tap of the filtered comparison: the 2x2 texels around the point weighed by distance, so a shadow's
  // edge fades over a texel.
  float lit = texture(uShadowMap, vec3(p.xy, z));
#endif
  // Outside the sun's box, or on a piece that takes no shadows: full sun.
  bool inside = all(lessThan(abs(p.xy - 0.5), vec2(0.5))) && p.z <= 1.0;
  return inside && uShadowsOn * vFlags.x > 0.5 ? lit : 1.0;
}
#endif

#if HEIST_KIND == 2
// A smooth value noise of the ground plane, 0 to 1: patches of lighter and darker grass or sand.
// An arithmetic hash (no sine: cheap on a software rasteriser too).
float hash(vec2 c) {
  vec3 p = fract(vec3(c.xyx) * 0.1031);
  p += dot(p, p.yzx + 33.33);
  return fract((p.x + p.y) * p.z);
}
float noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0)), u.x), u.y);
}
#endif

void main() {
#ifdef HEIST_MASK
  // Only the pieces the mask may cut are drawn with this variant: a shader that can discard loses the
  // early depth test, so everything else is drawn without it and hidden pixels are never shaded.
  if (uMaskOn > 0.5 && vFlags.y > 0.5) {
    // The view-clearing sphere: what lies inside it and before its centre is cut away, with a dithered rim
    // so the hole's edge reads as soft.
    float r = length((uMaskInv * vec4(vWorld, 1.0)).xyz);
    float depth = dot(vWorld - uCamPos, uCamForward);
    if (r < 0.5 && depth < uMaskDepth) {
      vec2 c = floor(gl_FragCoord.xy);
      float dither = fract(52.9829189 * fract(dot(c, vec2(0.06711056, 0.00583715))));
      float edge = smoothstep(0.5, 0.45, r);
      if (dither < edge) discard;
    }
  }
#endif
  vec3 base = vColour.rgb;
#if HEIST_KIND == 4
  vec3 lit = base;
#else
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float ndl = max(dot(n, uSunDir), 0.0);
  float sh = shadowAt(n);
  vec3 sky = mix(uAmbient * 0.55, uAmbient, n.y * 0.5 + 0.5);
  vec3 extra = vec3(0.0);
#if HEIST_KIND == 2
  // Ground: broad soft patches, matte (no highlight).
  float shine = 0.0;
  base *= 0.92 + 0.16 * noise(vWorld.xz * 0.22);
#else
  // A small highlight.
  vec3 v = normalize(uCamPos - vWorld);
  float h = max(dot(n, normalize(v + uSunDir)), 0.0);
  float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4, h16 = h8 * h8;
  float shine = h16 * h16 * 0.12;
#endif
#if HEIST_KIND == 1
  // Sea: glints that move, a lighter colour toward the horizon.
  float wave = sin(vWorld.x * 1.7 + uTime * 2.0) * sin(vWorld.z * 1.3 - uTime * 1.6);
  shine = shine * shine * (0.5 / (0.12 * 0.12)) + max(wave, 0.0) * 0.05;
  base = mix(base, base * 1.25 + 0.08, 1.0 - clamp(abs(v.y) * 1.5, 0.0, 1.0));
#elif HEIST_KIND == 3
  // Characters: richer colour, a rim of light and never lost in a shadow, so they read at a glance.
  float grey = dot(base, vec3(0.299, 0.587, 0.114));
  base = clamp(mix(vec3(grey), base, 1.2), 0.0, 1.0);
  sh = max(sh, 0.55);
  float facing = 1.0 - max(dot(n, v), 0.0);
  float rim = facing * facing * facing;
  extra = vec3(0.32) * rim * (0.6 + 0.4 * n.y * 0.5 + 0.2);
#elif HEIST_KIND == 0
  // Walls and props: darker toward their foot on the ground, a sunlit top lighter still.
  float side = 1.0 - abs(n.y);
  base *= mix(1.0, mix(0.7, 1.0, smoothstep(0.0, 1.3, vWorld.y)), side);
  base *= 1.0 + 0.06 * max(n.y, 0.0);
#endif
  vec3 lit = base * (sky * 0.8 + uSunColour * ndl * sh * 0.72) + uSunColour * shine * sh + extra;
  // A soft shoulder keeps sunlit bright colours from clipping to flat.
  lit = lit / (1.0 + max(lit - 0.8, 0.0) * 0.9);
#endif
  float dist = length(vWorld - uCamPos);
  float fog = clamp((dist - uFogStart) / max(uFogEnd - uFogStart, 1e-3), 0.0, 1.0);
  fragColour = vec4(mix(lit, uFogColour, fog * fog), vColour.a);
}
)"};

// Fills the sun's depth map. The position goes through the same model matrix and uLightViewProj as
// vLight in the lit program, so both sides of the comparison measure the same point; change one
// and the other must follow. The lit side subtracts a bias, 0.0015 where a surface faces the sun
// squarely and 0.0045 where it is edge-on or turned away, because without it a surface would
// shadow itself in speckles. shadowAt reads only depth, hence the constant colour. The sea's swell
// is not applied here. Normal, colour and flags are declared but unread, so one attribute layout
// serves both programs.
const Source kShadow{"shadow", HEIST_INSTANCE_INPUTS R"(
uniform mat4 uLightViewProj;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  gl_Position = uLightViewProj * (m * vec4(aPos, 1.0));
}
)",
                     R"(
out vec4 fragColour;
void main() { fragColour = vec4(1.0); }
)"};

// Paints a vertical gradient behind the world. The positions are already in clip space, so a shape
// covering -1 to 1 fills the viewport without a matrix. With w at 1, the z of 0.9999 becomes a
// depth of 0.99995 under the default depth range: just short of a buffer cleared to 1, so a
// less-than test lets the sky into the gaps and keeps it behind nearer geometry. The gradient
// follows the screen, not the horizon, and smoothstep flattens both ends: a quarter of the way up,
// the mix holds only about 0.16 of uTop.
const Source kSky{"sky", R"(
layout(location = 0) in vec2 aPos;
out vec2 vUv;
void main() {
  vUv = aPos * 0.5 + 0.5;
  gl_Position = vec4(aPos, 0.9999, 1.0);
}
)",
                  R"(
in vec2 vUv;
uniform vec3 uTop;
uniform vec3 uBottom;
out vec4 fragColour;
void main() { fragColour = vec4(mix(uBottom, uTop, smoothstep(0.0, 1.0, vUv.y)), 1.0); }
)"};

// Vertices arrive in world space with their own colour, so there is no model matrix and one buffer
// can hold lines from many places. If the two ends of a line differ in colour, it blends from one
// to the other. The alpha goes out as given and shows only if blending is on.
const Source kLines{"lines", R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColour;
uniform mat4 uViewProj;
out vec4 vColour;
void main() {
  vColour = aColour;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)",
                    R"(
in vec4 vColour;
out vec4 fragColour;
void main() { fragColour = vColour; }
)"};

// The font texture holds a distance value, not coverage: 0.5 is the glyph's edge and 0.32 the
// outer edge of its dark outline. fwidth makes the soft band follow the size on screen, so labels
// stay crisp near and far. With w = 0.04, a texel of 0.42 has fill 0 and outline 1 and comes out
// as solid outline; at 0.54 and above it has the label's own colour. The floor of 1e-4 keeps
// smoothstep's two edges apart where d is constant, since equal edges are undefined. Discarding
// nearly clear pixels keeps the empty part of each glyph's quad from writing depth.
const Source kText3D{"text3d", R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColour;
void main() {
  vUv = aUv;
  vColour = aColour;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)",
                     R"(
in vec2 vUv;
in vec4 vColour;
uniform sampler2D uFont;
out vec4 fragColour;
void main() {
  float d = texture(uFont, vUv).r;
  float w = max(fwidth(d) * 0.75, 1e-4);
  float fill = smoothstep(0.5 - w, 0.5 + w, d);
  float outline = smoothstep(0.32 - w, 0.32 + w, d);
  vec3 c = mix(vec3(0.08, 0.06, 0.05), vColour.rgb, fill);
  float a = outline * vColour.a;
  if (a < 0.01) discard;
  fragColour = vec4(c, a);
}
)"};

// Interface quads. aShape.x picks what the quad is: 0 a rounded rectangle (aShape.y its corner radius in
// pixels), 1 a disc, 2 a ring (aShape.y its thickness as a fraction of the radius), 3 a cross, 4 an arrow,
// 5 a coin, 6 a glyph of the font (aShape.y the outline's width in distance units). aLocal is the pixel
// offset from the quad's centre (shapes) or the atlas position (glyphs); aHalf the quad's half size.
const Source kUI{"ui", R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec2 aHalf;
layout(location = 3) in vec4 aColour;
layout(location = 4) in vec4 aShape;
uniform vec2 uScreen;
out vec2 vLocal;
out vec2 vHalf;
out vec4 vColour;
out vec4 vShape;
void main() {
  vLocal = aLocal;
  vHalf = aHalf;
  vColour = aColour;
  vShape = aShape;
  vec2 ndc = aPos / uScreen * 2.0 - 1.0;
  gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}
)",
                 R"(
in vec2 vLocal;
in vec2 vHalf;
in vec4 vColour;
in vec4 vShape;
uniform sampler2D uFont;
out vec4 fragColour;

float boxDist(vec2 p, vec2 hs, float r) {
  vec2 q = abs(p) - hs + vec2(r);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float segDist(vec2 p, vec2 a, vec2 b) {
  vec2 pa = p - a, ba = b - a;
  float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
  return length(pa - ba * h);
}

void main() {
  int shape = int(vShape.x + 0.5);
  vec4 c = vColour;
  if (shape == 6) {
    float d = texture(uFont, vLocal).r;
    float w = max(fwidth(d) * 0.75, 1e-4);
    float fill = smoothstep(0.5 - w, 0.5 + w, d);
    float edge = 0.5 - vShape.y;
    float outline = vShape.y > 0.0 ? smoothstep(edge - w, edge + w, d) : fill;
    vec3 rgb = mix(vec3(0.1, 0.07, 0.06), c.rgb, fill);
    fragColour = vec4(rgb, c.a * outline);
    if (fragColour.a < 0.004) discard;
    return;
  }
  float radius = min(vHalf.x, vHalf.y);
  float d;
  vec3 rgb = c.rgb;
  if (shape == 0) {
    d = boxDist(vLocal, vHalf, min(vShape.y, radius));
  } else if (shape == 1) {
    d = length(vLocal) - radius;
  } else if (shape == 2) {
    float t = radius * clamp(vShape.y, 0.02, 1.0);
    d = abs(length(vLocal) - (radius - t * 0.5)) - t * 0.5;
  } else if (shape == 3) {
    float k = radius * 0.7;
    d = min(segDist(vLocal, vec2(-k), vec2(k)), segDist(vLocal, vec2(-k, k), vec2(k, -k))) - radius * 0.16;
  } else if (shape == 4) {
    // An arrow pointing down (y grows downward on screen).
    vec2 p = vLocal / radius;
    float shaft = boxDist(p - vec2(0.0, -0.3), vec2(0.18, 0.5), 0.05);
    float head = max(abs(p.x) * 0.9 + (p.y - 0.75) * 0.9, -(p.y - 0.1));
    d = min(shaft, head) * radius;
  } else {
    // A coin: a gold disc with a darker rim.
    float l = length(vLocal);
    d = l - radius;
    rgb = mix(rgb, rgb * 0.7, smoothstep(radius * 0.72, radius * 0.78, l));
  }
  float aa = max(fwidth(d), 0.75);
  float a = 1.0 - smoothstep(-aa * 0.5, aa * 0.5, d);
  if (a * c.a < 0.004) discard;
  fragColour = vec4(rgb, c.a * a);
}
)"};

// Gives the lit source for one kind of surface, with or without the mask's cut. The variants are
// assembled on the first call and kept for the rest of the run, so the returned reference stays
// good and later calls only index a list.
const Source& lit(int kind, bool masked) {
  struct Variant {
    std::string name, vertex, fragment;
  };
  // This list owns the text and is const once built. The order of the loops, kind outside and mask
  // inside, is what the index at the end of the function relies on.
  static const std::vector<Variant> variants = [] {
    std::vector<Variant> v;
    for (int k = 0; k < kLitKinds; ++k)
      for (int m = 0; m < 2; ++m) {
        // Both stages get the same defines, placed ahead of the body so that its "#ifndef
        // HEIST_KIND" fallback stays out of play. Kind 1 with the mask starts with "#define
        // HEIST_KIND 1" and "#define HEIST_MASK 1"; the plain variant must leave HEIST_MASK
        // undefined altogether, as the body tests it with #ifdef and even a value of 0 would
        // switch the cut on.
        const std::string defines =
            "#define HEIST_KIND " + std::to_string(k) + "\n" + (m ? "#define HEIST_MASK 1\n" : "");
        v.push_back({std::string("lit kind ") + std::to_string(k) + (m ? " +mask" : ""), defines + kLit.vertex,
                     defines + kLit.fragment});
      }
    return v;
  }();
  // A second step, because the c_str() pointers may be taken only when the list above is complete:
  // while it grows, a reallocation can move short strings such as the names and leave earlier
  // pointers dangling.
  static const std::vector<Source> sources = [] {
    std::vector<Source> s;
    for (const Variant& v : variants) s.push_back({v.name.c_str(), v.vertex.c_str(), v.fragment.c_str()});
    return s;
  }();
  // A kind out of range falls back to 0, a wall or prop, so the index below stays within the list.
  const int k = kind < 0 || kind >= kLitKinds ? 0 : kind;
  // Two entries per kind, plain first: kind 2 is at 4 plain and at 5 masked.
  return sources[size_t(k * 2 + (masked ? 1 : 0))];
}

// Lists every program's source as it is really compiled: the lit variants in the order lit()
// stores them, then the five single programs, 2 * kLitKinds + 5 entries in all. The bare kLit is
// left out, since without defines it would only repeat kind 0 without the mask. A new program has
// to be added to the second loop by hand, while a new kind comes in through kLitKinds.
std::vector<Source> all() {
  std::vector<Source> v;
  for (int k = 0; k < kLitKinds; ++k)
    for (bool m : {false, true}) v.push_back(lit(k, m));
  for (const Source& s : {kShadow, kSky, kLines, kText3D, kUI}) v.push_back(s);
  return v;
}

}  // namespace heist::gl::shaders
