/*
 * Steps the caller's lift through timed factors: 8 becomes 4, 2, 100, then 0.
 */
#include "gameplay/WhirlwindLift.h"

engine::Routine WhirlwindLift::Vary(float& upForce)
{
    co_await engine::WaitSeconds{1.0f};
    upForce *= 0.5f;
    co_await engine::WaitSeconds{0.5f};
    upForce *= 0.5f;
    co_await engine::WaitSeconds{0.5f};
    upForce *= 50.0f;
    co_await engine::WaitSeconds{3.0f};
    upForce = 0.0f;
}
