#pragma once
// Physical key state, read at the moment of the call (not from queued events), so that it is
// right even when the window has no focus. The platform layer installs the reader; until then
// every key reads as released. Keys are named by their upper-case letter: 'W', 'A', ...

using KeyStateReader = bool (*)(char key);

void setKeyStateReader(KeyStateReader reader);
bool isKeyDown(char key);
