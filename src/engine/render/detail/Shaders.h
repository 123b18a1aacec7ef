/*
 * Holds the shader text for lit meshes, their shadow depth, the sky, particles and the flat
 * overlay. The shadow stage writes depth through uLightViewProjection, and the mesh stages project
 * with the same matrix to look that depth up, so both passes must be given the same one; they also
 * share ModelMatrix. Meshes and particles leave their colour premultiplied by alpha, whereas the
 * overlay leaves it straight, so the two groups need different blend functions. Attribute
 * locations and uniform names are the contract with the code that feeds these programs, and each
 * stage's outputs must match the next stage's inputs in name and type.
 */
#pragma once

// GLSL 3.30 core sources of the renderer's passes.

namespace engine::detail::shaders
{
    // Authored colours are sRGB; light adds up in linear space and the result is encoded back to
    // sRGB (a gamma of 2, close to sRGB's curve and much cheaper on a software rasteriser), with a
    // touch of noise below one step of 8 bits so that gradients do not band. Colours go linear
    // (squared) before the pixels: the light's on the CPU, an instance's in the vertex stage.
    #define SPELLSLING_COLOUR_SPACE \
        "vec3 ToSrgb(vec3 c) { return sqrt(max(c, vec3(0.0))); }\n" \
        "float Noise(vec2 p) { return fract(52.9829189 * fract(dot(p, vec2(0.06711056, 0.00583715)))); }\n" \
        "vec3 Dither(vec3 c) { return c + (Noise(gl_FragCoord.xy) - 0.5) / 255.0; }\n"

    // The model matrix of a vertex: the instance's own, or for a skinned body (SKINNED) up to four
    // joint matrices, weighted, in its stead.
    #define SPELLSLING_MODEL_MATRIX \
        "layout(location = 2) in vec4 aModel0;\n" \
        "layout(location = 3) in vec4 aModel1;\n" \
        "layout(location = 4) in vec4 aModel2;\n" \
        "layout(location = 5) in vec4 aModel3;\n" \
        "#ifdef SKINNED\n" \
        "layout(location = 9) in uvec4 aJoints;\n" \
        "layout(location = 10) in vec4 aWeights;\n" \
        "uniform mat4 uJoints[32];\n" \
        "mat4 ModelMatrix() { return uJoints[aJoints.x] * aWeights.x + uJoints[aJoints.y] * aWeights.y\n" \
        "                          + uJoints[aJoints.z] * aWeights.z + uJoints[aJoints.w] * aWeights.w; }\n" \
        "#else\n" \
        "mat4 ModelMatrix() { return mat4(aModel0, aModel1, aModel2, aModel3); }\n" \
        "#endif\n"

    // The vertex stages come without their version line: the device puts it first, with SKINNED
    // defined for the skinned variant.
    inline constexpr const char* c_MeshVertexBody = SPELLSLING_MODEL_MATRIX R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 6) in vec4 aTint;
layout(location = 7) in vec4 aEmission;
layout(location = 8) in vec4 aSurface;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform float uShadowTexel;
out vec3 vWorld;
out vec3 vNormal;
// The instance's colours, already in linear space; the same all over the mesh.
flat out vec4 vTint;
flat out vec4 vEmission;
flat out vec4 vSurface;
// Metres from the mesh's centre in x and z of its own frame, and its half size there.
out vec2 vLocal;
flat out vec2 vHalf;
// The mesh's centre, from which a glow fades out round, whatever its facets.
flat out vec3 vCentre;
// Where the point falls in the sun's shadow map (0 to 1 across and in depth). The sun's projection
// is parallel, so this runs linearly across a face and the corners' values give every pixel's own.
out vec3 vShadow;
void main()
{
    mat4 model = ModelMatrix();
    vec4 world = model * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    // Inverse transpose keeps normals square to their faces under non-uniform scale; the matrix of
    // cofactors is it times the determinant, whose size the fragment's normalising drops.
    mat3 m = mat3(model);
    mat3 cofactors = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    vNormal = cofactors * aNormal * sign(dot(m[0], cofactors[0]));
    // Pushed off the surface along its normal by a texel and a half, so it does not shadow itself.
    vec3 lifted = world.xyz + normalize(vNormal) * (uShadowTexel * 1.5);
    vShadow = (uLightViewProjection * vec4(lifted, 1.0)).xyz * 0.5 + 0.5;
    vTint = vec4(aTint.rgb * aTint.rgb, aTint.a);
    vEmission = vec4(aEmission.rgb * aEmission.rgb, aEmission.w);
    vSurface = aSurface;
    vec2 size = vec2(length(aModel0.xyz), length(aModel2.xyz));
    vLocal = aPosition.xz * size;
    vHalf = size * 0.5;
    vCentre = model[3].xyz;
    gl_Position = uViewProjection * world;
}
)";

    // The fragment stage comes without its version line either: the device puts it first, with
    // PATTERN defined as the surface pattern the program draws (0 none, 1 tiles, 2 water) and
    // SHADOWS as 1 when the sun's shadow map is looked up (0: a frame without shadows pays for no
    // lookup, as every branch runs on a software rasteriser).
    inline constexpr const char* c_MeshFragmentBody = SPELLSLING_COLOUR_SPACE R"(
in vec3 vWorld;
in vec3 vNormal;
flat in vec4 vTint;
flat in vec4 vEmission;
flat in vec4 vSurface;
in vec2 vLocal;
flat in vec2 vHalf;
flat in vec3 vCentre;
in vec3 vShadow;
uniform vec3 uLightDirection;
// The light's colours come in linear space.
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uAmbientGround;
uniform vec3 uRimColor;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform vec3 uCameraPosition;
uniform float uTime;
uniform sampler2DShadow uShadowMap;
out vec4 oColor;

// Share of the sun that reaches the point: one filtered lookup (a 2 x 2 comparison blended by
// where the point falls between the texels) for a soft edge.
float Sunlight()
{
#if SHADOWS
    vec3 q = vShadow;
    if (q.x <= 0.0 || q.x >= 1.0 || q.y <= 0.0 || q.y >= 1.0 || q.z >= 1.0)
        return 1.0;
    return texture(uShadowMap, vec3(q.xy, q.z - 0.0015));
#else
    return 1.0;
#endif
}

vec3 Tiles(vec3 albedo, float scale)
{
    vec2 cell = vWorld.xz / scale;
    vec2 f = abs(fract(cell) - 0.5);
    // Joints between the stones, and every other stone a shade apart.
    float joint = smoothstep(0.47, 0.495, max(f.x, f.y));
    float checker = mod(floor(cell.x) + floor(cell.y), 2.0);
    vec3 c = albedo * mix(1.0, 0.86, checker);
    c = mix(c, albedo * 0.55, joint * 0.8);
    // The trim: a pale band inside the outer edge of the floor, then a dark lip at the very edge.
    float edge = min(vHalf.x - abs(vLocal.x), vHalf.y - abs(vLocal.y));
    float band = 1.0 - smoothstep(0.55, 0.7, edge);
    float lip = 1.0 - smoothstep(0.08, 0.16, edge);
    c = mix(c, mix(albedo, vec3(1.0), 0.45), band * 0.85);
    c = mix(c, albedo * 0.35, lip);
    return c;
}

vec3 Ripples(float scale, out vec3 n)
{
    vec2 p = vWorld.xz / scale;
    float t = uTime;
    vec2 g = vec2(cos(p.x * 1.3 + t * 1.1) + 0.6 * cos(p.x * 0.7 - p.y * 1.9 + t * 1.7),
                  cos(p.y * 1.1 + t * 0.9) + 0.6 * cos(p.y * 2.3 + p.x * 0.5 - t * 1.3));
    n = normalize(vec3(-g.x * 0.12, 1.0, -g.y * 0.12));
    return vec3(0.5 + 0.5 * sin(p.x * 1.3 + p.y * 1.1 + t));
}

void main()
{
    vec3 albedo = vTint.rgb;
    vec3 color = albedo;
    // From the point to the eye: its direction lights the rim, its length fogs the colour.
    vec3 eye = uCameraPosition - vWorld;
    float eyeSquared = dot(eye, eye);
    float inverseDistance = inversesqrt(eyeSquared);
    if (vEmission.w > 0.5 && vEmission.w < 1.5)
    {
        vec3 n = normalize(vNormal);
        vec3 toEye = eye * inverseDistance;
        float glint = 0.0;
        // The floor pattern lies on the top; the sides of the slab show darker earth below it.
#if PATTERN == 1
        albedo = n.y > 0.5 ? Tiles(albedo, vSurface.y) : albedo * 0.6;
#elif PATTERN == 2
        {
            vec3 wave;
            vec3 swell = Ripples(vSurface.y, wave);
            albedo *= mix(0.8, 1.15, swell.x);
            n = wave;
            vec3 h = normalize(toEye - uLightDirection);
            glint = pow(max(dot(n, h), 0.0), 120.0) * 2.0;
        }
#endif
        float sun = Sunlight();
        float diffuse = max(dot(n, -uLightDirection), 0.0) * sun;
        vec3 ambient = mix(uAmbientGround, uAmbient, n.y * 0.5 + 0.5);
        float edgewise = 1.0 - max(dot(n, toEye), 0.0);
        float rim = edgewise * edgewise * edgewise * vSurface.z;
        color = albedo * (ambient + uLightColor * diffuse) + uRimColor * rim * 0.6 + uLightColor * glint * sun;
    }
    color += vEmission.rgb;
    // The fog blends like the sky's gradient does (in sRGB), so a far mesh melts into the horizon.
    float fog = exp(-uFogDensity * eyeSquared * inverseDistance);
    // The colour leaves premultiplied by its opacity: the see-through pass adds it to what lies
    // behind, scaled down by the alpha, which is a plain blend over for any surface and lets a glow
    // add its light covering little.
    if (vEmission.w > 1.5)
    {
        // A glow fades from the middle out to its outline and into the fog with distance; a
        // quarter of it covers what lies behind, the rest is light added to it.
        float facing = max(dot(normalize(vWorld - vCentre), eye * inverseDistance), 0.0);
        float glow = vTint.a * facing * facing * fog;
        oColor = vec4(ToSrgb(color) * glow, glow * 0.25);
        return;
    }
    oColor = vec4(Dither(mix(uFogColor, ToSrgb(color), fog)) * vTint.a, vTint.a);
}
)";

    // Depth from the sun; meshes that cast no shadow are pushed out of the map.
    inline constexpr const char* c_ShadowVertexBody = SPELLSLING_MODEL_MATRIX R"(
layout(location = 0) in vec3 aPosition;
layout(location = 8) in vec4 aSurface;
uniform mat4 uLightViewProjection;
void main()
{
    if (aSurface.w < 0.5)
    {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    mat4 model = ModelMatrix();
    gl_Position = uLightViewProjection * (model * vec4(aPosition, 1.0));
}
)";

    // Empty because the pass needs depth alone, which the rasteriser takes from gl_Position
    // without any help. Nothing is discarded here, so a mesh casts the shadow of its full geometry
    // whatever its tint's alpha; whether it casts at all is settled in the vertex stage by
    // aSurface.w. A mesh left out gets the same point at all its corners, and with x = 2 against w
    // = 1 that point lies outside the clip volume, so nothing of it is drawn.
    inline constexpr const char* c_ShadowFragment = R"(#version 330 core
void main()
{
}
)";

    // Needs no vertex attributes, only a draw of three vertices counted from 0: the bit tricks
    // turn IDs 0, 1 and 2 into the corners (-1, -1), (3, -1) and (-1, 3). The long side of that
    // triangle just touches the viewport's corner (1, 1), so every pixel is covered without a
    // diagonal seam. Both z and w are 1, which puts the sky at the farthest depth; if it is depth
    // tested against a buffer cleared to 1, the test has to accept equal values. The inverse
    // matrix and the camera position must belong to the same view, or the rays point the wrong
    // way.
    inline constexpr const char* c_SkyVertex = R"(#version 330 core
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
// From the eye to the far plane: it runs straight across the screen, so the corners' values
// interpolated without perspective give every pixel's own.
noperspective out vec3 vRay;
void main()
{
    // One triangle that covers the whole viewport.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 far_ = uInverseViewProjection * vec4(p, 1.0, 1.0);
    vRay = far_.xyz / far_.w - uCameraPosition;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

    // The version line is joined on before the shared functions because GLSL wants it ahead of any
    // other code. The blend factor is the ray's height raised to uExponent: with an exponent of
    // 0.5, a height of 0.25 gives 0.5, halfway from horizon to top. The exponent must be above
    // zero, since pow is undefined for a zero base otherwise and the horizon has height 0; abs
    // keeps the base from going negative. The three colours are mixed as they come, with no
    // ToSrgb, which matches how the mesh shader blends its fog colour.
    inline constexpr const char* c_SkyFragment = "#version 330 core\n" SPELLSLING_COLOUR_SPACE R"(
noperspective in vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform float uExponent;
out vec4 oColor;
void main()
{
    // Height of the ray's direction: up to the top colour, down to the bottom one. Both sides
    // share one power, as every branch runs on a software rasteriser.
    float y = vRay.y * inversesqrt(dot(vRay, vRay));
    vec3 c = mix(uHorizon, y >= 0.0 ? uTop : uBottom, pow(abs(y), uExponent));
    oColor = vec4(Dither(c), 1.0);
}
)";

    // Builds a square around the particle's position in the plane spanned by uRight and uUp.
    // aPositionSize.w is the edge length, and aLook holds the sprite number, the glow share, then
    // the cosine and sine of the turn, which must form a unit pair or the square changes size.
    // With cosine 0 and sine 1, corner (0.5, 0) moves to (0, 0.5), a quarter turn. Stretching
    // comes before turning so that a wisp stays straight along its own length: at size 2 it is 6
    // long and 2 wide. vCorner is passed on unstretched and unturned, so the fragment stage draws
    // each sprite in its own frame.
    inline constexpr const char* c_ParticleVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aPositionSize;
layout(location = 2) in vec4 aTint;
layout(location = 3) in vec4 aLook;
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vTint;
flat out vec2 vLook;
void main()
{
    // A wisp's square is stretched three times along its length; every picture then turns.
    vec2 c = aCorner * vec2(int(aLook.x + 0.5) == 4 ? 3.0 : 1.0, 1.0);
    vec2 turned = vec2(c.x * aLook.z - c.y * aLook.w, c.x * aLook.w + c.y * aLook.z);
    vec3 world = aPositionSize.xyz + (uRight * turned.x + uUp * turned.y) * aPositionSize.w;
    vCorner = aCorner;
    vTint = aTint;
    vLook = aLook.xy;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

    // Corners run from -0.5 to 0.5. Written premultiplied: the glow share keeps its light but
    // leaves its coverage out of the alpha, so it adds to what lies behind.
    inline constexpr const char* c_ParticleFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vTint;
flat in vec2 vLook;
out vec4 oColor;
void main()
{
    int sprite = int(vLook.x + 0.5);
    vec2 p = vCorner;
    vec3 rgb = vTint.rgb;
    float cover;
    if (sprite == 1)
    {
        // A splinter: a long thin diamond, its one facet lit, the other in shade, hard-edged.
        float d = abs(p.x) / 0.2 + abs(p.y) / 0.5;
        cover = 1.0 - smoothstep(0.9, 1.0, d);
        rgb = p.x > 0.0 ? mix(rgb, vec3(1.0), 0.55) : rgb * 0.8;
    }
    else if (sprite == 2)
    {
        // A tongue of fire: round at the foot, pointed at the top, yellow-white at its heart.
        float t = clamp(p.y + 0.5, 0.0, 1.0);
        float width = 0.42 * pow(1.0 - t, 0.7) * sqrt(smoothstep(0.0, 0.3, t));
        float d = abs(p.x) / max(width, 1e-3);
        cover = (1.0 - smoothstep(0.6, 1.0, d)) * step(0.0, 1.0 - t);
        float heart = (1.0 - smoothstep(0.0, 0.7, d)) * (1.0 - smoothstep(0.25, 0.8, t));
        rgb = mix(rgb, vec3(1.0, 0.95, 0.7), heart * 0.7);
    }
    else if (sprite == 3)
    {
        // A glint: four thin points reaching the square's edges around a white-hot centre.
        vec2 a = abs(p) * 2.0;
        float star = sqrt(a.x) + sqrt(a.y);
        cover = 1.0 - smoothstep(0.8, 1.0, star);
        rgb = mix(rgb, vec3(1.0), 1.0 - smoothstep(0.0, 0.5, star));
    }
    else
    {
        // A soft round blob, or the wisp's feathery streak.
        float d = length(p) * 2.0;
        cover = sprite == 4 ? 0.8 * (1.0 - smoothstep(0.2, 1.0, d)) : 1.0 - smoothstep(0.55, 1.0, d);
    }
    float a = vTint.a * cover;
    if (a <= 0.002)
        discard;
    oColor = vec4(rgb * a, a * (1.0 - clamp(vLook.y, 0.0, 1.0)));
}
)";

    // Takes positions in pixels with the origin at the bottom left: in a 1920 x 1080 viewport,
    // (960, 270) becomes (0, -0.5). Depth is the same for everything, so what covers what is left
    // to the drawing order. The outputs suit both overlay fragment stages: vLocal is an atlas
    // coordinate for glyphs but a pixel offset from the shape's own corner for shapes. vSize and
    // vParams are flat, taken from a single vertex of each triangle, so all corners of one element
    // must carry equal values; the tint is interpolated and may differ between corners.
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

    // params: x shape (0 rectangle, 1 rounded rectangle, 2 ellipse, 3 text glyph, 4 display glyph),
    // y corner radius in pixels, z fill (0 none, 1 horizontal, 2 vertical, 3 radial; + 4 for the far
    // origin), w fill amount. For glyphs the local coordinate is the atlas coordinate. Glyphs (the
    // bulk of the overlay's pixels: every outline is a ring of copies) have a program of their own,
    // so they pay for one atlas lookup and none of the shapes' work.
    inline constexpr const char* c_OverlayGlyphFragment = R"(#version 330 core
in vec2 vLocal;
in vec4 vTint;
uniform sampler2D uAtlas;
out vec4 oColor;
void main()
{
    float alpha = vTint.a * texture(uAtlas, vLocal).r;
    if (alpha <= 0.0)
        discard;
    oColor = vec4(vTint.rgb, alpha);
}
)";

    // Finds d, the distance in pixels to the outline, negative inside, and fades coverage over
    // about one pixel around zero. The radius is capped at the smaller half size: a 100 x 40 box
    // with radius 30 uses 20 and gets fully round ends. The fill then cuts with a hard edge. Its
    // low two bits pick the method and 4 flips the origin, so 6 is vertical from the far side, and
    // an amount of 0.25 keeps the top quarter. The radial case swaps atan's arguments to measure
    // clockwise from up: a point due right gives 0.25.
    inline constexpr const char* c_OverlayShapeFragment = R"(#version 330 core
in vec2 vLocal;
flat in vec2 vSize;
in vec4 vTint;
flat in vec4 vParams;
out vec4 oColor;
const float c_Pi = 3.14159265;
void main()
{
    int shape = int(vParams.x + 0.5);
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
    float coverage = clamp(0.5 - d / aa, 0.0, 1.0);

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
    float alpha = vTint.a * coverage;
    if (alpha <= 0.0)
        discard;
    oColor = vec4(vTint.rgb, alpha);
}
)";
}
