#pragma once

#include <cstdint>

namespace engine
{
    /// What the renderer handled in its last drawing of the scene (gathered under every backend).
    struct RenderStats
    {
        /// Cameras drawn.
        int Cameras = 0;
        /// Meshes drawn, opaque and transparent.
        int MeshInstances = 0;
        /// Of those, transparent ones.
        int TransparentInstances = 0;
        /// Particles drawn as camera-facing quads.
        int Particles = 0;
        /// World-space text labels drawn.
        int WorldTexts = 0;
        /// UI canvas elements drawn (images and labels).
        int UIElements = 0;
        /// GPU draw calls issued (0 under the null backend).
        int DrawCalls = 0;
        /// Scene drawings since the renderer started.
        int64_t Frames = 0;
    };
}
