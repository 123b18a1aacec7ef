/*
 * Adds velocity to position each frame.
 */
#include "gameplay/Movement.h"

#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

// Scaling by frame time keeps speed independent of frame rate.
void Movement::Update() { GetTransform().Translate(movementVector * engine::Time::DeltaTime()); }
