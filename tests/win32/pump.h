#pragma once

namespace brasq::testing {

// Runs the queued messages of this thread. A quit message from a closed
// window is dropped: a test thread has no message loop for it to end.
void Pump();

}  // namespace brasq::testing
