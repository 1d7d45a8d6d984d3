#pragma once
// Which controls an event may reach while a progress dialog is open, and the few skin parts
// that refuse a mouse-down in given situations. Asked by the native window's delivery.
#include "framework/event.h"

namespace orvix {

class control;

// True when `e` may reach `c`'s handler.
bool progress_event_filter(control& c, base::event& e);

}  // namespace orvix
