/*
 * Passes once the scene headers compile and the test program links.
 */
#include <gtest/gtest.h>

#include "platform/scene/fields.h"
#include "platform/scene/scene.h"

TEST(Smoke, Builds) { SUCCEED(); }
