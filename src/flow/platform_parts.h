// The platform parts the game's rounds call: labels, 3D text, animators, clip players, materials and
// renderers, rigid bodies, colliders and the advertising SDK's interface. Gathered in one header so that the
// behaviours of flow/, houses/ and police/ name them in one way.
#pragma once

#include "platform/ads/ads_sdk.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/fields.h"
#include "platform/scene/ref.h"
#include "platform/ui/animator.h"
#include "platform/ui/clip_player.h"
#include "platform/ui/ui_text.h"
