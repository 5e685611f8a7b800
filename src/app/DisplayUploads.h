#pragma once

namespace velnor::ui {

// Call before the QApplication is made. On X11, Qt hands finished frames to the server through
// shared memory, and before painting over pixels the server may still be reading it waits for a
// full round trip to the server (a sync). Live gauges repaint the same small boxes many times a
// second, so nearly every frame paid that wait. Frames are sent through the connection instead:
// the few changed pixels are copied, nothing waits. A user's own QT_XCB_NO_MITSHM is kept.
void sendFramesWithoutRoundTrips();

}  // namespace velnor::ui
