#pragma once

namespace engine
{
    /// What a camera paints before it draws the scene.
    enum class CameraClearFlags
    {
        /// The current sky gradient (solid background colour when no sky is set).
        Skybox,
        /// The camera's background colour, alpha included (alpha 0 gives a transparent picture).
        SolidColor,
        /// Depth only: the camera draws over what earlier cameras left.
        Depth,
    };
}
