// K-buffer clear: marks the layers that the tube and resolve programs will use as empty.
//
// K-buffer layout, shared with tubeGeneration.hlsl and resolveShader.hlsl: one 8-byte entry per
// pixel and layer, stored layer after layer (entry = layer * pixelCount + y * width + x), so
// that the first layerCount layers of every pixel form one contiguous range at the front of the
// buffer and only that range needs clearing. An entry holds the fragment's view depth as float
// bits (positive floats order like unsigned integers) and its colour packed into RGBA8; the
// empty entry has the depth 0xFFFFFFFF, which lies behind every real depth. The colour of an
// empty entry is never read, so the clear writes depths only.
//
// Dispatched with (width / 8) x (height / 8) groups of 8 x 8 threads. The columns and rows left
// over when the size is not a multiple of 8 are cleared by the threads of the first group column
// and row, which step on by the covered width and height. The renderer dispatches at least one
// group per axis, so a window narrower than 8 pixels is cleared as well.

cbuffer ComputeConstants : register(b0)
{
    float screenWidth;
    float screenHeight;
    float layerCount;
    float padding;
};

struct KBufferEntry
{
    uint depth;
    uint color;
};

RWStructuredBuffer<KBufferEntry> kBuffer : register(u0);

static const uint emptyDepth = 0xFFFFFFFF;
static const uint maxLayers = 16;

// 1..16 whatever the constant holds, NaN included.
uint usedLayers(float requested)
{
    if (requested >= float(maxLayers))
        return maxLayers;
    return requested >= 1.0 ? uint(requested) : 1;
}

[numthreads(8, 8, 1)]
void main(uint3 threadId : SV_DispatchThreadID)
{
    uint width = uint(max(screenWidth, 0.0));
    uint height = uint(max(screenHeight, 0.0));
    uint pixelCount = width * height;
    uint layers = usedLayers(layerCount);
    uint entryCount;
    uint entryStride;
    kBuffer.GetDimensions(entryCount, entryStride);

    uint coveredWidth = max(width / 8, 1) * 8;
    uint coveredHeight = max(height / 8, 1) * 8;
    for (uint y = threadId.y; y < height; y += coveredHeight)
    {
        for (uint x = threadId.x; x < width; x += coveredWidth)
        {
            uint pixel = y * width + x;
            for (uint layer = 0; layer < layers; ++layer)
            {
                uint index = layer * pixelCount + pixel;
                if (index >= entryCount)
                    break;
                kBuffer[index].depth = emptyDepth;
            }
        }
    }
}
