#pragma once

/// Allocations made through operator new since the program started: the engine's, the standard
/// library's and, once a physics world exists, Bullet's (the world routes Bullet's heap there).
long long AllocationCount();
