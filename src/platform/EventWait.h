#pragma once
// Waiting on the window's thread while its events keep running: timer ticks, paints and clicks
// are handled during the wait, as in the pauses between the steps of some handlers.

namespace lumora {

// Returns after `milliseconds`, having processed the thread's events meanwhile; sleeps while there
// are none. Without an application object it only sleeps.
void WaitProcessingEvents(int milliseconds);

}  // namespace lumora
