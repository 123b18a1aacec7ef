#pragma once

/// Allocations made through operator new since the program started: the engine's and the
/// standard library's (Bullet allocates through its own functions and is not counted).
long long AllocationCount();
