// The frame's constant block, read by every graphics pass (background.hlsl, tubeGeneration.hlsl,
// resolveShader.hlsl include this file). Its byte layout is FrameConstants in
// render/FrameConstants.h: 480 bytes, rows of 16.

cbuffer FrameConstants : register(b0)
{
    float4x4 view;
    float4x4 projection;
    float4 cameraPosition;
    float4 cameraForward;
    float4 backgroundColor;
    float4 gradientColor;
    float screenWidth;
    float screenHeight;
    float layerCount;
    uint transparentBackground;
    float3 lightDirection;
    float padding1;
    float4 lightColor;
    float4 ambientColor;
    float3 materialCoefficients;
    float shininess;
    float3 minColor;
    float padding2;
    float3 maxColor;
    float padding3;
    float alphaLow;
    float alphaHigh;
    float pictureTop;
    float pictureHeight;
    float radiusLow;
    float radiusHigh;
    float2 kBufferOrigin;
    uint billboardClipping;
    uint billboardShading;
    uint colorMode;
    uint transparencyMode;
    uint radiusMode;
    uint invertAlpha;
    uint invertRadius;
    float maxSegmentLength;
    float maxNeighbourLengthSum;
    uint colorMap;
    uint invertColorMap;
    float projectionHeight;
    float minPolylineLength;
    float maxPolylineLength;
    float2 padding7;
    float4 clipPlane0;
    float4 clipPlane1;
    float4 clipPlane2;
    float4 slabPlane;
    uint clipPlaneCount;
    uint slabEnabled;
    float slabHalfThickness;
    float padding8;
};
