// Resolve pass: composes each pixel's k-buffer layers front to back over the background.
// The layers are sorted near to far (see tubeGeneration.hlsl) and end at the first empty one.
// The background under the pixel is computed again with the background pass's formula, and
// the result is written opaque: it replaces whatever the tube pass blended into the back buffer,
// so the picture is the composite alone. Pixels without any fragment are left untouched.
//
// K-buffer layout: see computeShader.hlsl.

#include "frameConstants.hlsli"

struct KBufferEntry
{
    uint depth;
    uint color;
};

StructuredBuffer<KBufferEntry> kBuffer : register(t0);

static const uint emptyDepth = 0xFFFFFFFF;
static const uint maxLayers = 16;

struct ResolveVertex
{
    float4 position : SV_Position;
};

// Two triangles that cover the clip-space square, picked by the vertex index.
ResolveVertex VSMain(uint vertexId : SV_VertexID)
{
    const float2 corners[6] = {
        float2(-1.0, -1.0), float2(-1.0, 1.0), float2(1.0, 1.0),
        float2(-1.0, -1.0), float2(1.0, 1.0), float2(1.0, -1.0)
    };
    ResolveVertex output;
    output.position = float4(corners[vertexId % 6], 0.0, 1.0);
    return output;
}

// The same formula as in background.hlsl; pixelY counts from the top edge of the frame, which
// lies pictureTop rows below the top of the picture.
float3 backgroundAt(float pixelY)
{
    float height = max(pictureHeight, 1.0);
    float towardsBottom = saturate((pixelY + pictureTop) / height);
    return lerp(backgroundColor.rgb, gradientColor.rgb, saturate(backgroundColor.a) * towardsBottom);
}

uint usedLayers()
{
    if (layerCount >= float(maxLayers))
        return maxLayers;
    return layerCount >= 1.0 ? uint(layerCount) : 1;
}

float4 unpackColor(uint packed)
{
    float4 color = float4(packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF, packed >> 24) / 255.0;
    return float4(color.rgb * color.rgb, color.a);
}

float4 PSMain(ResolveVertex input) : SV_Target
{
    uint width = uint(max(screenWidth, 0.0));
    uint height = uint(max(screenHeight, 0.0));
    uint2 pixel = uint2(input.position.xy);
    if (pixel.x >= width || pixel.y >= height)
        discard;
    uint entryCount;
    uint entryStride;
    kBuffer.GetDimensions(entryCount, entryStride);
    uint pixelCount = width * height;
    uint layers = usedLayers();

    float3 color = float3(0.0, 0.0, 0.0);
    float transmittance = 1.0;
    uint layer = 0;
    for (; layer < layers; ++layer)
    {
        uint index = layer * pixelCount + pixel.y * width + pixel.x;
        if (index >= entryCount)
            break;
        KBufferEntry entry = kBuffer[index];
        if (entry.depth == emptyDepth)
            break;
        float4 fragment = unpackColor(entry.color);
        color += transmittance * fragment.a * fragment.rgb;
        transmittance *= 1.0 - fragment.a;
    }
    if (layer == 0)
        discard;
    if (transparentBackground != 0)
    {
        // PNG stores colour unpremultiplied: the composed colour divided by the coverage.
        float coverage = 1.0 - transmittance;
        return float4(coverage > 0.0 ? color / coverage : color, coverage);
    }
    return float4(color + transmittance * backgroundAt(input.position.y), 1.0);
}
