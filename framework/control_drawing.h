#pragma once
// The drawing a control does itself, on its window's back buffer: the half-bright picture of
// a switched-off control and the repaint request of control::invalidate. install_window_links
// installs them with the other window links; without it those two draw nothing (tests of the
// framework alone, which have no graphics).
namespace orvix {

void install_control_drawing();

}  // namespace orvix
