#pragma once

// GLSL 3.30 core sources of the renderer's passes.

namespace engine::detail::shaders
{
    inline constexpr const char* c_MeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aTint;
layout(location = 7) in vec4 aEmission;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vTint;
out vec4 vEmission;
void main()
{
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    // Inverse transpose keeps normals square to their faces under non-uniform scale.
    vNormal = transpose(inverse(mat3(model))) * aNormal;
    vTint = aTint;
    vEmission = aEmission;
    gl_Position = uViewProjection * world;
}
)";

    inline constexpr const char* c_MeshFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vTint;
in vec4 vEmission;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform vec3 uCameraPosition;
out vec4 oColor;
void main()
{
    vec3 color = vTint.rgb;
    if (vEmission.w > 0.5)
    {
        vec3 n = normalize(vNormal);
        float diffuse = max(dot(n, -uLightDirection), 0.0);
        color *= uAmbient + uLightColor * diffuse;
    }
    color += vEmission.rgb;
    float fog = exp(-uFogDensity * length(vWorld - uCameraPosition));
    oColor = vec4(mix(uFogColor, color, fog), vTint.a);
}
)";

    inline constexpr const char* c_SkyVertex = R"(#version 330 core
out vec2 vNdc;
void main()
{
    // One triangle that covers the whole viewport.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

    inline constexpr const char* c_SkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform float uExponent;
out vec4 oColor;
void main()
{
    vec4 p = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(p.xyz / p.w - uCameraPosition);
    vec3 c = dir.y >= 0.0 ? mix(uHorizon, uTop, pow(dir.y, uExponent))
                          : mix(uHorizon, uBottom, pow(-dir.y, uExponent));
    oColor = vec4(c, 1.0);
}
)";

    inline constexpr const char* c_ParticleVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aPositionSize;
layout(location = 2) in vec4 aTint;
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vTint;
void main()
{
    vec3 world = aPositionSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * aPositionSize.w;
    vCorner = aCorner;
    vTint = aTint;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

    inline constexpr const char* c_ParticleFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vTint;
out vec4 oColor;
void main()
{
    // A soft round blob inside the square.
    float d = length(vCorner) * 2.0;
    float a = vTint.a * (1.0 - smoothstep(0.55, 1.0, d));
    if (a <= 0.002)
        discard;
    oColor = vec4(vTint.rgb, a);
}
)";

    inline constexpr const char* c_OverlayVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec2 aSize;
layout(location = 3) in vec4 aTint;
layout(location = 4) in vec4 aParams;
uniform vec2 uViewport;
out vec2 vLocal;
flat out vec2 vSize;
out vec4 vTint;
flat out vec4 vParams;
void main()
{
    vLocal = aLocal;
    vSize = aSize;
    vTint = aTint;
    vParams = aParams;
    gl_Position = vec4(aPosition / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

    // params: x shape (0 rectangle, 1 rounded rectangle, 2 ellipse, 3 text glyph), y corner radius
    // in pixels, z fill (0 none, 1 horizontal, 2 vertical, 3 radial; + 4 for the far origin),
    // w fill amount. For glyphs the local coordinate is the atlas coordinate.
    inline constexpr const char* c_OverlayFragment = R"(#version 330 core
in vec2 vLocal;
flat in vec2 vSize;
in vec4 vTint;
flat in vec4 vParams;
uniform sampler2D uAtlas;
out vec4 oColor;
const float c_Pi = 3.14159265;
void main()
{
    int shape = int(vParams.x + 0.5);
    float coverage = 1.0;
    if (shape == 3)
    {
        coverage = texture(uAtlas, vLocal).r;
    }
    else
    {
        vec2 half_ = vSize * 0.5;
        vec2 p = vLocal - half_;
        float d;
        if (shape == 1)
        {
            float r = min(vParams.y, min(half_.x, half_.y));
            vec2 q = abs(p) - (half_ - vec2(r));
            d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        }
        else if (shape == 2)
        {
            vec2 e = p / max(half_, vec2(1e-3));
            d = (length(e) - 1.0) * min(half_.x, half_.y);
        }
        else
        {
            vec2 q = abs(p) - half_;
            d = max(q.x, q.y);
        }
        float aa = max(fwidth(d), 1e-3);
        coverage = clamp(0.5 - d / aa, 0.0, 1.0);

        int fill = int(vParams.z + 0.5);
        int method = fill & 3;
        bool far_ = fill >= 4;
        float amount = vParams.w;
        vec2 uv = vLocal / max(vSize, vec2(1e-3));
        if (method == 1)
            coverage *= (far_ ? uv.x >= 1.0 - amount : uv.x <= amount) ? 1.0 : 0.0;
        else if (method == 2)
            coverage *= (far_ ? uv.y >= 1.0 - amount : uv.y <= amount) ? 1.0 : 0.0;
        else if (method == 3)
        {
            // Clockwise from the top (or from the bottom for the far origin).
            vec2 v = far_ ? -p : p;
            float a = atan(v.x, v.y);
            if (a < 0.0)
                a += 2.0 * c_Pi;
            coverage *= a / (2.0 * c_Pi) <= amount ? 1.0 : 0.0;
        }
    }
    float alpha = vTint.a * coverage;
    if (alpha <= 0.0)
        discard;
    oColor = vec4(vTint.rgb, alpha);
}
)";
}
