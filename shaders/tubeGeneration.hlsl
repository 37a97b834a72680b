// Tube pass: every segment of a polyline becomes a tube piece whose surface the pixel program
// finds exactly, by casting the pixel's view ray against it, and inserts into the k-buffer.
//
// Vertex program: passes the vertex on, with the end-of-polyline sign taken off x (the data are
// clamped to the unit cube, so |x| is the stored position), carried into the common frame of the
// scene by the dataset's placement, and its data value carried into the scene's common range.
//
// Geometry program: receives one segment (entries 1 and 2) with its neighbours (entries 0 and 3)
// of the line strip with adjacency. Only consecutive vertices of one polyline form a segment: a
// pair of other indices is the seam between two polylines, the reversed pair of a two-vertex
// polyline or a repeated end vertex, and makes no tube. A neighbour that repeats the segment's own
// vertex means the polyline ends there. The piece is a cone frustum around the segment (the
// radius is mapped at both vertices, so a joint has one radius on both sides); the program emits
// a camera-facing billboard in front of it that covers its outline on the screen, and the pixel
// program casts its rays from there. Colour and opacity are mapped at both vertices and blended
// along the segment.
//
// Mapping modes (colorMode, transparencyMode, radiusMode): 0 static, 1 the vertex's data value,
// 2 length, 3 the vertex's curvature, 4 direction (colour only), 5 the polyline's length, 6 the
// mean of the polyline's data values, 7 a fixed hash of the polyline's index. For colour and
// opacity, length is the segment's length against maxSegmentLength; for the radius it is the sum
// of the two segment lengths meeting at the vertex against maxNeighbourLengthSum, which is the
// same for both segments of a joint. A polyline's length maps from the scene's shortest to its
// longest polyline; its mean value as data values do. The mapped value is clamped to 0..1 and a
// value that is not finite (0 / 0 from preprocessing) counts as 0. invertAlpha and invertRadius
// run the mapping from the high bound to the low one.
//
// Colour: a mapped value picks its colour from the colour map: colorMap 0 blends minColor to
// maxColor; the others read the map's 256 entries (ColorMapConstants, decoded to linear light, so
// that the sRGB framebuffer shows the published colours), run backwards with invertColorMap.
// Direction colours each vertex by the absolute components of the line's unit tangent there (x
// red, y green, z blue), the tangent taken from the vertex's two neighbours (at a polyline's end,
// the segment's direction). The polyline hash gives every polyline a hue of its own.
//
// billboardClipping: on, each piece is clipped at its joints to the plane that halves the bend,
// so that neighbouring pieces meet seamlessly without overlapping, and the polyline's open ends
// (and bends sharper than about 157 degrees, where no plane separates the two pieces) are closed
// with spheres. Off, every piece is a whole capsule (closed with a sphere at both ends), which
// overlaps its neighbours at the joints: through the transparency the joints show as denser
// beads along the tube.
// billboardShading: on, each pixel is lit with the normal of the surface it shows: round tubes.
// Off, every pixel is lit as if the surface faced the camera: flat bands of the tube colour.
//
// DatasetConstants: one block per dataset drawn. A dataset with useStaticColor set is drawn in
// staticColor whatever colorMode says; opacity and radius are mapped as for every dataset.
//
// Clipping: the pixel program drops a surface point that a clipping plane takes away or that lies
// outside the slab, so a tube is cut exactly where a plane crosses it (the planes come in the
// common frame, see FrameConstants).
//
// Pixel program: Phong lighting from the directional light (lightDirection is the direction the
// light travels), the ambient light and the material coefficients (ambient, diffuse, specular);
// inserts the fragment into the k-buffer with the view depth of the surface and writes the lit
// colour with its opacity to the back buffer, where it is blended with source alpha: with the
// resolve pass off that is the (unsorted) picture, with it on the resolve pass covers it.
//
// K-buffer layout: see computeShader.hlsl.

#include "frameConstants.hlsli"

cbuffer DatasetConstants : register(b1)
{
    float3 placementOffset;
    float placementScale;
    float dataScale;
    float dataOffset;
    uint useStaticColor;
    float datasetPadding0;
    float3 staticColor;
    float datasetPadding1;
};

// The colour map in use (not read while colorMap is 0, the gradient).
cbuffer ColorMapConstants : register(b2)
{
    float4 colorMapTable[256];
};

struct KBufferEntry
{
    uint depth;
    uint color;
};

RWStructuredBuffer<KBufferEntry> kBuffer : register(u1);

// One per non-empty polyline of the dataset, in vertex order (PolylineRecord in
// data/LineGeometry.h); read only by the per-polyline modes.
struct PolylineRecord
{
    uint firstVertex;
    float polylineLength;
    float meanData;
    uint index;
};

StructuredBuffer<PolylineRecord> polylineRecords : register(t1);

static const uint emptyDepth = 0xFFFFFFFF;
static const uint maxLayers = 16;
static const uint modeStatic = 0;
static const uint modeData = 1;
static const uint modeLength = 2;
static const uint modeCurvature = 3;
static const uint modeDirection = 4;
static const uint modePolylineLength = 5;
static const uint modePolylineMean = 6;
static const uint modePolylineHash = 7;
// A joint whose halving plane meets the segment at a cosine below this (a bend sharper than
// about 157 degrees) is closed with spheres instead of clipped.
static const float sharpestClippedJoint = 0.2;
static const float noHit = 3.0e38;

struct TubeInput
{
    float3 position : POSITION;
    float2 dataAndCurvature : TEXCOORD0;
    float curvature : TEXCOORD1;
    uint vertexId : SV_VertexID;
};

struct TubeVertex
{
    float3 position : POSITION;
    float data : DATA;
    float curvature : CURVATURE;
    uint vertexId : VERTEXID;
    // The polyline's length and mean value in the common ranges, and its hash in 0..1; 0 unless
    // a mode reads them.
    float3 polyline : POLYLINE;
};

struct TubeFragment
{
    float4 position : SV_Position;
    float3 worldPosition : WORLDPOSITION;  // on the billboard, in front of the piece
    nointerpolation float3 segmentStart : SEGMENTSTART;
    nointerpolation float3 segmentEnd : SEGMENTEND;
    nointerpolation float3 startPlane : STARTPLANE;  // joint plane normals, pointing along the line
    nointerpolation float3 endPlane : ENDPLANE;
    nointerpolation float4 startColor : STARTCOLOR;  // unlit colour and opacity at each end
    nointerpolation float4 endColor : ENDCOLOR;
    nointerpolation float2 radii : RADII;            // at the start and at the end
    nointerpolation uint2 clippedEnds : CLIPPEDENDS;  // 1: cut by the joint plane, 0: sphere
};

bool readsPolylines(uint mode)
{
    return mode >= modePolylineLength;
}

// The record of the polyline that holds the vertex: the last one starting at or before it.
PolylineRecord polylineOf(uint vertexId, uint recordCount)
{
    uint low = 0;
    uint high = recordCount - 1;
    while (low < high)
    {
        uint middle = (low + high + 1) / 2;
        if (polylineRecords[middle].firstVertex <= vertexId)
            low = middle;
        else
            high = middle - 1;
    }
    return polylineRecords[low];
}

// A fixed integer hash (an avalanche of shifts and multiplications) to 0..1.
float hashOf(uint value)
{
    value ^= value >> 16;
    value *= 0x7feb352d;
    value ^= value >> 15;
    value *= 0x846ca68b;
    value ^= value >> 16;
    return float(value >> 8) / 16777216.0;
}

float3 polylineValues(uint vertexId)
{
    uint recordCount;
    uint recordStride;
    polylineRecords.GetDimensions(recordCount, recordStride);
    if (recordCount == 0)
        return float3(0.0, 0.0, 0.0);
    PolylineRecord record = polylineOf(vertexId, recordCount);
    float lengthRange = maxPolylineLength - minPolylineLength;
    float lengthValue = lengthRange > 0.0 ? (record.polylineLength * placementScale - minPolylineLength) / lengthRange : 0.0;
    float meanValue = dataScale == 0.0 ? dataOffset : record.meanData * dataScale + dataOffset;
    return float3(lengthValue, meanValue, hashOf(record.index));
}

TubeVertex VSMain(TubeInput input)
{
    TubeVertex output;
    float3 stored = float3(abs(input.position.x), input.position.yz);
    output.position = stored * placementScale + placementOffset;
    // A dataset whose values are all one number stores them as 0 / 0 (not finite); beside others
    // its place in the common range is dataOffset alone, which NaN * 0 would lose.
    float storedData = input.dataAndCurvature.x;
    output.data = dataScale == 0.0 ? dataOffset : storedData * dataScale + dataOffset;
    output.curvature = input.curvature;
    output.vertexId = input.vertexId;
    output.polyline = float3(0.0, 0.0, 0.0);
    if (readsPolylines(colorMode) || readsPolylines(transparencyMode) || readsPolylines(radiusMode))
        output.polyline = polylineValues(input.vertexId);
    return output;
}

bool isFiniteValue(float value)
{
    return (asuint(value) & 0x7F800000) != 0x7F800000;
}

float finiteOrZero(float value)
{
    return isFiniteValue(value) ? value : 0.0;
}

float3 normalizedOr(float3 value, float3 fallback)
{
    float valueLength = length(value);
    return valueLength > 1e-20 ? value / valueLength : fallback;
}

float3 anyPerpendicular(float3 direction)
{
    float3 helper = abs(direction.y) < 0.9 ? float3(0.0, 1.0, 0.0) : float3(1.0, 0.0, 0.0);
    return normalize(cross(direction, helper));
}

float mappedParameter(uint mode, TubeVertex source, float lengthRatio)
{
    float parameter = 0.0;
    if (mode == modeData)
        parameter = source.data;
    else if (mode == modeLength)
        parameter = lengthRatio;
    else if (mode == modeCurvature)
        parameter = source.curvature;
    else if (mode == modePolylineLength)
        parameter = source.polyline.x;
    else if (mode == modePolylineMean)
        parameter = source.polyline.y;
    else if (mode == modePolylineHash)
        parameter = source.polyline.z;
    return saturate(finiteOrZero(parameter));
}

float3 colorFromMap(float parameter)
{
    if (colorMap == 0)
        return lerp(minColor, maxColor, parameter);
    if (invertColorMap != 0)
        parameter = 1.0 - parameter;
    float position = parameter * 255.0;
    uint below = min(uint(position), 254);
    return lerp(colorMapTable[below].rgb, colorMapTable[below + 1].rgb, position - float(below));
}

// A saturated hue, decoded from sRGB to linear light like the colour maps.
float3 hueColor(float hue)
{
    float3 shade = saturate(abs(frac(hue + float3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0);
    float3 srgb = lerp(float3(1.0, 1.0, 1.0), shade, 0.75) * 0.9;
    return pow(srgb, 2.2);
}

float3 mappedColor(TubeVertex source, float lengthRatio, float3 tangent)
{
    if (useStaticColor != 0)
        return saturate(staticColor);
    if (colorMode == modeStatic)
        return saturate(minColor);
    if (colorMode == modeDirection)
        return abs(tangent);
    if (colorMode == modePolylineHash)
        return hueColor(source.polyline.z);
    return saturate(colorFromMap(mappedParameter(colorMode, source, lengthRatio)));
}

float mappedAlpha(TubeVertex source, float lengthRatio)
{
    if (transparencyMode == modeStatic)
        return saturate(finiteOrZero(alphaLow));
    float parameter = mappedParameter(transparencyMode, source, lengthRatio);
    if (invertAlpha != 0)
        parameter = 1.0 - parameter;
    return saturate(finiteOrZero(lerp(alphaLow, alphaHigh, parameter)));
}

float mappedRadius(TubeVertex source, float lengthSumRatio)
{
    float radius = radiusLow;
    if (radiusMode != modeStatic)
    {
        float parameter = mappedParameter(radiusMode, source, lengthSumRatio);
        if (invertRadius != 0)
            parameter = 1.0 - parameter;
        radius = lerp(radiusLow, radiusHigh, parameter);
    }
    return max(finiteOrZero(radius), 0.0);
}

// Normal of the plane that halves the bend from incoming to outgoing, pointing along the line.
float3 jointPlane(float3 incoming, float3 outgoing)
{
    return normalizedOr(incoming + outgoing, outgoing);
}

// How far a piece clipped at a joint reaches past its vertex, in radii: tan of half the bend.
float jointReach(float3 plane, float3 direction)
{
    float halfBendCosine = max(dot(plane, direction), sharpestClippedJoint);
    return sqrt(saturate(1.0 - halfBendCosine * halfBendCosine)) / halfBendCosine;
}

// A tube thinner than a pixel would be missed by most pixel centres and break up into dots: it
// is drawn half a pixel wide instead, with its opacity lowered in proportion, so that it keeps
// its weight in the picture.
void widenToHalfAPixel(float3 centre, inout float radius, inout float alpha)
{
    float viewDepth = dot(centre - cameraPosition.xyz, cameraForward.xyz);
    float halfAPixel = viewDepth / (abs(projection[1][1]) * max(projectionHeight, 1.0));
    if (radius < halfAPixel)
    {
        alpha *= radius / halfAPixel;
        radius = halfAPixel;
    }
}

TubeFragment billboardCorner(float3 corner, TubeFragment piece)
{
    TubeFragment output = piece;
    output.position = mul(mul(float4(corner, 1.0), view), projection);
    output.worldPosition = corner;
    return output;
}

// Emits the two billboard corners at one end of the piece: the end point moved towards the
// camera by halfWidth (so that the billboard lies in front of the whole surface near that end),
// then out along the piece's on-screen direction by reach and across it by halfWidth.
void emitBillboardEnd(float3 endPoint, float3 alongScreen, float reach, float halfWidth, TubeFragment piece,
                      inout TriangleStream<TubeFragment> stream)
{
    float3 toCamera = normalizedOr(cameraPosition.xyz - endPoint, -cameraForward.xyz);
    float3 acrossScreen = normalizedOr(cross(toCamera, alongScreen), anyPerpendicular(toCamera));
    float3 centre = endPoint + toCamera * halfWidth + alongScreen * reach;
    stream.Append(billboardCorner(centre - acrossScreen * halfWidth, piece));
    stream.Append(billboardCorner(centre + acrossScreen * halfWidth, piece));
}

[maxvertexcount(4)]
void GSMain(lineadj TubeVertex input[4], inout TriangleStream<TubeFragment> stream)
{
    if (input[2].vertexId != input[1].vertexId + 1)
        return;
    float3 start = input[1].position;
    float3 end = input[2].position;
    float segmentLength = length(end - start);
    if (!(segmentLength > 0.0))
        return;
    float3 direction = (end - start) / segmentLength;

    bool hasPrevious = input[0].vertexId + 1 == input[1].vertexId;
    bool hasNext = input[3].vertexId == input[2].vertexId + 1;
    float previousLength = hasPrevious ? length(start - input[0].position) : 0.0;
    float nextLength = hasNext ? length(input[3].position - end) : 0.0;
    float3 previousDirection = previousLength > 0.0 ? (start - input[0].position) / previousLength : direction;
    float3 nextDirection = nextLength > 0.0 ? (input[3].position - end) / nextLength : direction;

    TubeFragment piece = (TubeFragment)0;
    piece.segmentStart = start;
    piece.segmentEnd = end;
    piece.startPlane = jointPlane(previousDirection, direction);
    piece.endPlane = jointPlane(direction, nextDirection);
    bool clipStart = billboardClipping != 0 && hasPrevious && dot(piece.startPlane, direction) > sharpestClippedJoint;
    bool clipEnd = billboardClipping != 0 && hasNext && dot(piece.endPlane, direction) > sharpestClippedJoint;
    piece.clippedEnds = uint2(clipStart ? 1 : 0, clipEnd ? 1 : 0);

    float lengthRatio = segmentLength / maxSegmentLength;
    float3 startTangent = hasPrevious ? normalizedOr(end - input[0].position, direction) : direction;
    float3 endTangent = hasNext ? normalizedOr(input[3].position - start, direction) : direction;
    piece.startColor = float4(mappedColor(input[1], lengthRatio, startTangent), mappedAlpha(input[1], lengthRatio));
    piece.endColor = float4(mappedColor(input[2], lengthRatio, endTangent), mappedAlpha(input[2], lengthRatio));
    float startRadius = mappedRadius(input[1], (previousLength + segmentLength) / maxNeighbourLengthSum);
    float endRadius = mappedRadius(input[2], (segmentLength + nextLength) / maxNeighbourLengthSum);
    if (!(max(startRadius, endRadius) > 0.0))
        return;
    widenToHalfAPixel(start, startRadius, piece.startColor.a);
    widenToHalfAPixel(end, endRadius, piece.endColor.a);
    piece.radii = float2(startRadius, endRadius);
    float largestRadius = max(startRadius, endRadius);

    // The cone widens on past a clipped end, by its slope times the reach.
    float slope = abs(endRadius - startRadius) / segmentLength;
    float startReach = clipStart ? startRadius * jointReach(piece.startPlane, direction) : startRadius;
    float endReach = clipEnd ? endRadius * jointReach(piece.endPlane, direction) : endRadius;
    float halfWidth = (largestRadius + slope * max(startReach, endReach)) * 1.01;

    // The billboard faces the camera and covers the piece's outline on the screen: its long
    // edges run along the segment as the camera sees it from the middle of the segment.
    float3 toMiddle = normalizedOr(cameraPosition.xyz - 0.5 * (start + end), -cameraForward.xyz);
    float3 alongScreen = normalizedOr(direction - dot(direction, toMiddle) * toMiddle, anyPerpendicular(toMiddle));
    emitBillboardEnd(start, alongScreen, -max(startReach, halfWidth), halfWidth, piece, stream);
    emitBillboardEnd(end, alongScreen, max(endReach, halfWidth), halfWidth, piece, stream);
}

uint usedLayers()
{
    if (layerCount >= float(maxLayers))
        return maxLayers;
    return layerCount >= 1.0 ? uint(layerCount) : 1;
}

uint packColor(float4 color)
{
    // Square roots spend the 8 bits where dark tones need them; the resolve squares them back.
    uint4 bytes = uint4(round(float4(sqrt(saturate(color.rgb)), saturate(color.a)) * 255.0));
    return bytes.r | (bytes.g << 8) | (bytes.b << 16) | (bytes.a << 24);
}

// Keeps the pixel's layers sorted from near to far: the fragment takes the first layer whose depth
// lies behind its own, and the fragment it displaces moves on to the next layer, and so on; what
// falls out of the last used layer is dropped. The depth is swapped in with an atomic minimum and
// the colour with an atomic exchange, so nothing waits for anything. When fragments of one pixel
// race, the depths still end up sorted and complete (each atomic minimum hands its displaced depth
// to exactly one carrier), but two fragments that pass the same layer between each other's two
// atomics can trade colours: the pixel may show their colours in the wrong order for that frame.
// A layer's depth only ever decreases during a frame, so a plain read that finds it nearer than
// the fragment stays true: such layers are passed without atomics, and a fragment behind the last
// used layer is dropped at once.
void insertFragment(uint2 pixel, uint depth, uint color)
{
    uint width = uint(max(screenWidth, 0.0));
    uint height = uint(max(screenHeight, 0.0));
    if (pixel.x >= width || pixel.y >= height)
        return;
    uint entryCount;
    uint entryStride;
    kBuffer.GetDimensions(entryCount, entryStride);
    uint pixelCount = width * height;
    uint pixelIndex = pixel.y * width + pixel.x;
    uint layers = usedLayers();
    while (layers > 0 && (layers - 1) * pixelCount + pixelIndex >= entryCount)
        --layers;
    if (layers == 0 || kBuffer[(layers - 1) * pixelCount + pixelIndex].depth <= depth)
        return;
    for (uint layer = 0; layer < layers; ++layer)
    {
        uint index = layer * pixelCount + pixelIndex;
        if (kBuffer[index].depth <= depth)
            continue;
        uint displacedDepth;
        InterlockedMin(kBuffer[index].depth, depth, displacedDepth);
        if (depth < displacedDepth)
        {
            uint displacedColor;
            InterlockedExchange(kBuffer[index].color, color, displacedColor);
            if (displacedDepth == emptyDepth)
                return;
            depth = displacedDepth;
            color = displacedColor;
        }
    }
}

float3 phong(float3 baseColor, float3 normal, float3 toCamera)
{
    float3 toLight = normalizedOr(-lightDirection, toCamera);
    float diffuse = max(dot(normal, toLight), 0.0);
    float specular = 0.0;
    if (diffuse > 0.0)
        specular = pow(max(dot(reflect(-toLight, normal), toCamera), 0.0), max(shininess, 1.0));
    return baseColor * (materialCoefficients.x * ambientColor.rgb
                        + materialCoefficients.y * diffuse * lightColor.rgb)
           + materialCoefficients.z * specular * lightColor.rgb;
}

// Where a ray enters a convex piece: the parameter range [entry, exit] inside it and whether the
// entry lies on the curved surface (not on a cutting plane).
struct RaySpan
{
    float entry;
    float exit;
    bool entersThroughSurface;
};

// The span of the ray origin + t * ray inside the infinite cone around the segment whose radius
// runs linearly from radii.x at segmentStart to radii.y at segmentEnd.
RaySpan coneSpan(float3 origin, float3 ray, TubeFragment piece, float3 direction, float segmentLength)
{
    RaySpan span = { noHit, -noHit, true };
    float slope = (piece.radii.y - piece.radii.x) / segmentLength;
    float3 offset = origin - piece.segmentStart;
    float offsetAlong = dot(offset, direction);
    float rayAlong = dot(ray, direction);
    float3 offsetAcross = offset - offsetAlong * direction;
    float3 rayAcross = ray - rayAlong * direction;
    float radiusAtOrigin = piece.radii.x + slope * offsetAlong;
    float radiusChange = slope * rayAlong;
    float a = dot(rayAcross, rayAcross) - radiusChange * radiusChange;
    float b = dot(offsetAcross, rayAcross) - radiusAtOrigin * radiusChange;
    float c = dot(offsetAcross, offsetAcross) - radiusAtOrigin * radiusAtOrigin;
    if (a < 1e-8)
    {
        // Looking down the axis: inside along the whole ray or nowhere.
        if (c < 0.0)
        {
            span.entry = -noHit;
            span.exit = noHit;
        }
        return span;
    }
    float discriminant = b * b - a * c;
    if (discriminant < 0.0)
        return span;
    float root = sqrt(discriminant);
    span.entry = (-b - root) / a;
    span.exit = (-b + root) / a;
    return span;
}

// Narrows the span to the side of the plane (through planePoint, normal) that the normal points to.
void clipSpan(inout RaySpan span, float3 origin, float3 ray, float3 planePoint, float3 normal)
{
    float distance = dot(origin - planePoint, normal);
    float approach = dot(ray, normal);
    if (abs(approach) < 1e-12)
    {
        if (distance < 0.0)
            span.exit = -noHit;
        return;
    }
    float crossing = -distance / approach;
    if (approach > 0.0 && crossing > span.entry)
    {
        span.entry = crossing;
        span.entersThroughSurface = false;
    }
    else if (approach < 0.0)
    {
        span.exit = min(span.exit, crossing);
    }
}

// The nearest hit on the sphere at or after nearest along the ray, or noHit.
float sphereHit(float3 origin, float3 ray, float3 centre, float radius, float nearest)
{
    float3 offset = origin - centre;
    float b = dot(offset, ray);
    float discriminant = b * b - (dot(offset, offset) - radius * radius);
    if (discriminant < 0.0)
        return noHit;
    float entry = -b - sqrt(discriminant);
    return entry >= nearest ? entry : noHit;
}

// Whether the clipping planes and the slab keep the surface point.
bool takenAwayBy(float4 plane, float3 surface)
{
    return dot(surface, plane.xyz) + plane.w > 0.0;
}

bool keptByClipping(float3 surface)
{
    if ((clipPlaneCount > 0 && takenAwayBy(clipPlane0, surface)) ||
        (clipPlaneCount > 1 && takenAwayBy(clipPlane1, surface)) ||
        (clipPlaneCount > 2 && takenAwayBy(clipPlane2, surface)))
        return false;
    return slabEnabled == 0 || abs(dot(surface, slabPlane.xyz) + slabPlane.w) <= slabHalfThickness;
}

float4 PSMain(TubeFragment input) : SV_Target
{
    float3 axis = input.segmentEnd - input.segmentStart;
    float segmentLength = length(axis);
    float3 direction = axis / segmentLength;
    // Rays start on the billboard, close to the tube, where single precision resolves the radius.
    float3 origin = input.worldPosition;
    float3 ray = normalizedOr(input.worldPosition - cameraPosition.xyz, cameraForward.xyz);
    // The surface may come a little closer to the camera than the billboard; anything in front of
    // the camera counts.
    float nearest = -length(input.worldPosition - cameraPosition.xyz);

    RaySpan span = coneSpan(origin, ray, input, direction, segmentLength);
    float3 startPlane = input.clippedEnds.x != 0 ? input.startPlane : direction;
    float3 endPlane = input.clippedEnds.y != 0 ? input.endPlane : direction;
    clipSpan(span, origin, ray, input.segmentStart, startPlane);
    clipSpan(span, origin, ray, input.segmentEnd, -endPlane);
    // A ray that enters through a cutting plane shows the inside of the tube: at a joint the
    // neighbouring piece draws the surface in front of it, at an open end the sphere does.
    float bodyHit = span.entersThroughSurface && span.entry <= span.exit && span.entry >= nearest ? span.entry : noHit;
    float startCapHit =
        input.clippedEnds.x == 0 ? sphereHit(origin, ray, input.segmentStart, input.radii.x, nearest) : noHit;
    float endCapHit =
        input.clippedEnds.y == 0 ? sphereHit(origin, ray, input.segmentEnd, input.radii.y, nearest) : noHit;
    float hit = min(bodyHit, min(startCapHit, endCapHit));
    if (hit >= noHit)
        discard;

    float3 surface = origin + hit * ray;
    if (!keptByClipping(surface))
        discard;
    float3 normal;
    if (hit == bodyHit)
    {
        float3 offset = surface - input.segmentStart;
        float3 radial = normalizedOr(offset - dot(offset, direction) * direction, -ray);
        normal = normalize(radial - direction * ((input.radii.y - input.radii.x) / segmentLength));
    }
    else
    {
        float3 centre = hit == startCapHit ? input.segmentStart : input.segmentEnd;
        normal = normalizedOr(surface - centre, -ray);
    }
    if (billboardShading == 0)
        normal = -ray;

    float alongFraction = saturate(dot(surface - input.segmentStart, direction) / segmentLength);
    float4 baseColor = lerp(input.startColor, input.endColor, alongFraction);
    float3 litColor = saturate(phong(baseColor.rgb, normal, -ray));
    float depth = max(dot(surface - cameraPosition.xyz, cameraForward.xyz), 0.0);
    // A pixel left of or above the frame wraps round to a huge index, which insertFragment drops.
    uint2 pixel = uint2(int2(input.position.xy) - int2(kBufferOrigin));
    insertFragment(pixel, asuint(depth), packColor(float4(litColor, baseColor.a)));
    return float4(litColor, baseColor.a);
}
