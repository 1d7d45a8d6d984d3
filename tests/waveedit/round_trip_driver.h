#pragma once
// The wave editor as its user drives it, in the test's own process: the control "C_Wave" and
// the editor's buttons, save button and effects switch as the shipped database defines them,
// the shipped script "PY_EditSzene" in the embedded interpreter, the player's command hub, and
// the engine's job loop in a thread. Marks and the cursor are set by the control's mouse
// handlers at pixel positions; the buttons run the property writes of their entries. What the
// editor made of a gesture is read back from what it reports (its mark and cursor, its time
// texts), never worked out here.
#include <cstdint>
#include <string>
#include <vector>

namespace orvix {
class WaveEdit;
}

namespace orvix::test {

class editor_driver {
public:
    // The program's folder (the current one, where the work file "decode.wav" lives) and the
    // interpreter, once for the program; the engine, unless it runs.
    static void start();
    // Ends the engine's job loop once it has handled the jobs sent before, and waits for its
    // thread; the run's end does so, and the next editor starts another.
    static void end_engine();

    editor_driver();
    ~editor_driver();
    editor_driver(const editor_driver&) = delete;
    editor_driver& operator=(const editor_driver&) = delete;

    // The player hands a song to the editor's script; whether the editor now holds it.
    bool load(const std::string& path);
    // A press on a button of the editor's window, by its entry's name ("BM_EditCut").
    void press(const std::string& button);
    // A drag over frames [a, b) at a zoom (the ZoomX value), closer where the range lies within
    // one pixel; where b is off the view, the far end is set by a Shift+click after scrolling
    // there. A click at frame `at`.
    void mark(std::int64_t a, std::int64_t b, float zoom);
    void click(std::int64_t at, float zoom);

    // What the editor reports.
    bool marked() const;
    std::int64_t mark_start() const;
    std::int64_t mark_end() const;
    std::int64_t cursor() const;
    std::int64_t length() const;
    // The boxes other than notices shown since the last call: caption and text.
    std::vector<std::string> boxes();

private:
    // The view at that zoom, scrolled so that frame `f` shows a little right of its left edge;
    // the pixel column whose frame is nearest `f`.
    int show(std::int64_t f, float zoom);
    void mouse(int kind, int x, int modifier = 0);
    WaveEdit& editor() const;
};

}  // namespace orvix::test
