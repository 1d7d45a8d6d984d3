#pragma once
// The look of the button "B_Lock". Nothing else in the program reads it. Main thread only.
namespace orvix {

// True while "B_Lock" shows its locked bitmaps; false at start.
inline bool lock_engaged = false;

}  // namespace orvix
