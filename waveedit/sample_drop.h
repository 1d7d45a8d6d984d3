#pragma once
// A WAV file dropped on the wave view becomes a new segment of the whole sample on the
// track under the drop point, at the snapped time under it. Main thread only.
#include <string>

namespace orvix {

// x, y in window pixels; name is the dropped item's text, used as the sample's name and
// path. True when a segment was added; with redraw the view is drawn and shown afterwards.
bool drop_sample_at(int x, int y, const std::string& name, bool redraw);
// The track under a point: the whole part of the row code under y.
int track_at(int x, int y);

}  // namespace orvix
