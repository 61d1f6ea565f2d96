// Whether two of the game's simple shapes (boxes, spheres, capsules) overlap, for the trigger pass.
// Bullet's own pair test (GJK, and EPA once the shapes sink into each other) is exact but costs most in
// the commonest case: the robber's parts or a loot item well inside a house's zone. Each of these shapes
// is a core (a box, a segment or a point) rounded by a margin, as Bullet sees it; two such shapes
// overlap when their cores are nearer than the margins together. Closest points found by alternating
// projections give a distance that is surely too long, and a separating axis one that is surely too
// short: when either settles the question by a millimetre the answer is given, otherwise the pair is
// left to Bullet (shapes that only just touch or miss, or shapes of other kinds).
#pragma once

class btCollisionShape;
class btTransform;

namespace heist {

enum class Overlap { No, Yes, Unsure };

Overlap quickOverlap(const btCollisionShape& a, const btTransform& poseA, const btCollisionShape& b,
                     const btTransform& poseB);

namespace overlap_detail {
struct V {
  double x = 0, y = 0, z = 0;
};
// A core box (half extents, some of them 0 for a segment or a point) in the world, and its margin.
struct Rounded {
  V centre;
  V axis[3];
  double half[3] = {0, 0, 0};
  double margin = 0;
};
}  // namespace overlap_detail

// One shape read in its pose once, to be asked about against many others in turn (a zone against
// everything that may have come in): the same answers as quickOverlap() above.
struct PlacedShape {
  PlacedShape(const btCollisionShape& shape, const btTransform& pose);
  overlap_detail::Rounded core;
  bool simple;  // of the kinds above
  bool plain;   // a rotated pose of everyday size and place (shape_overlap.cpp)
};

Overlap quickOverlap(const PlacedShape& a, const btCollisionShape& b, const btTransform& poseB);

// True when the two shapes (of the kinds above) are surely more than `distance` apart, by a millimetre
// or more; false when they may be nearer, or are of other kinds.
bool surelyApart(const btCollisionShape& a, const btTransform& poseA, const btCollisionShape& b,
                 const btTransform& poseB, double distance);

// True when two boxes, taken with their full (unrounded) extents, are surely apart across a face of one
// of them by a millimetre or more: Bullet's box-box test, which looks at those faces first, finds no contact.
bool boxesSurelyApart(const btCollisionShape& a, const btTransform& poseA, const btCollisionShape& b,
                      const btTransform& poseB);

}  // namespace heist
