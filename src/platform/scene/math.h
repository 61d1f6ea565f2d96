// The game's vector and rotation types: world units, y up. Thin names over GLM so game code reads
// like the game's own (Vec3, Quat) while the maths comes from one well-tested library.
#pragma once

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace heist {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;  // stored x, y, z, w; constructed as Quat(w, x, y, z)
using Mat4 = glm::mat4;

inline constexpr Quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};

// A rotation as written may be of any length; this is the unit rotation it stands for, and
// identity where it stands for none (zero length, or not finite).
Quat normalisedOrIdentity(const Quat& q);

// Rotation from Euler angles in degrees, applied z, then x, then y (the usual order for game tools).
Quat eulerDegrees(const Vec3& degrees);

bool isFinite(const Vec3& v);
bool isFinite(const Quat& q);

}  // namespace heist
