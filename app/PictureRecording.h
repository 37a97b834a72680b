#pragma once
// The viewer's pictures that take longer than a frame: "File" > "Save Screenshot As" (a
// screenshot of any size) and "File" > "Record Turntable" (a movie of the view turned once about
// the visible data). One runs at a time. Both are drawn in tiles of at most 128 x 128 pixels
// (TiledPictureDrawing, render/TiledPicture.h, into a target of its own), one tile per window
// frame before the frame's own scene, so the window keeps responding; PNG and H.264 encoding and
// the file writes run on a thread of their own. Main thread only.

#include <cstdint>
#include <optional>

#include "ui/ToolBox.h"

class UserMessages;

// Starts a width x height screenshot (both at least 1) of what the camera sees now, with the
// render settings of now, over the scene as it is while the tiles are drawn. A picture of another
// aspect ratio than the window keeps the vertical field of view. Saved as saveScreenshot saves
// (app/Screenshot.h); its message goes to the messages. Refused with a message while another
// picture is under way.
void startScreenshotOfSize(int32_t width, int32_t height, UserMessages& messages);

// Starts a movie of seconds x framesPerSecond frames (at least one) at the client size (rounded
// down to even sides), frame k seen from the camera turned by 360 degrees x k / frames about the
// vertical axis through the centre of the visible datasets' bounds (turntablePose,
// camera/Turntable.h). Written as H.264 MP4 to freeSavingPath(lastLoadedFile, now, ".mp4") and
// named only once complete; "Turntable saved: <path>" or "Turntable failed: <reason>" goes to the
// messages. Refused with a message while another picture is under way or the scene shows nothing.
void startTurntableRecording(float seconds, int32_t framesPerSecond, UserMessages& messages);

// Ends the picture under way: nothing is written, and no partial file stays. Once its last
// tile is drawn and the file is being written (the progress bar full), it goes on to the end.
void cancelPictureRecording();

// Called by the frame before its scene: draws the next tile of the picture under way (none while
// the encoder is still busy with the last picture, the window is minimised, its k-buffer is being
// replaced or its own picture is still being refined, drawnSceneFraction below 1), and reports a
// finished save to messages.
void continuePictureRecording(UserMessages& messages);

// What the tool box shows of the picture under way; nothing while none is.
std::optional<PictureProgress> pictureRecordingProgress();

// Waits for the encoder's step under way (a screenshot being written is completed) and ends the
// picture, leaving no partial file (shutdown).
void endPictureRecording();
