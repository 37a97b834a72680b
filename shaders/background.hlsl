// Background pass: two screen-covering triangles filled with a vertical gradient from
// backgroundColor at the top to gradientColor at the bottom. backgroundColor.a (the "Gradient"
// setting) is how far the bottom moves towards gradientColor: 0 gives a plain background.
// resolveShader.hlsl repeats backgroundAt so that it can compose the k-buffer over exactly this
// colour.

#include "frameConstants.hlsli"

struct BackgroundVertex
{
    float4 position : SV_Position;
};

// Two triangles that cover the clip-space square, picked by the vertex index.
BackgroundVertex VSMain(uint vertexId : SV_VertexID)
{
    const float2 corners[6] = {
        float2(-1.0, -1.0), float2(-1.0, 1.0), float2(1.0, 1.0),
        float2(-1.0, -1.0), float2(1.0, 1.0), float2(1.0, -1.0)
    };
    BackgroundVertex output;
    output.position = float4(corners[vertexId % 6], 0.0, 1.0);
    return output;
}

// pixelY counts from the top edge of the frame, which lies pictureTop rows below the top of
// the picture (a tile of a larger one); the gradient spans the whole picture.
float3 backgroundAt(float pixelY)
{
    float height = max(pictureHeight, 1.0);
    float towardsBottom = saturate((pixelY + pictureTop) / height);
    return lerp(backgroundColor.rgb, gradientColor.rgb, saturate(backgroundColor.a) * towardsBottom);
}

float4 PSMain(BackgroundVertex input) : SV_Target
{
    return float4(backgroundAt(input.position.y), 1.0);
}
