#pragma once
// A user's hands on an X display: real pointer and key input through XTest, the top-level
// windows by title, and the screen's pixels. For end-to-end tests and screenshots.
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;  // Xlib's Display, kept out of the tests' headers

namespace orvix::test {

class x_input {
public:
    struct point {
        int x = 0, y = 0;
    };
    struct area {
        int x = 0, y = 0, width = 0, height = 0;
        unsigned long window = 0;  // the X window: the next box of the same title is another
    };

    explicit x_input(const std::string& display);
    ~x_input();
    x_input(const x_input&) = delete;
    x_input& operator=(const x_input&) = delete;

    bool connected() const { return display_ != nullptr; }

    // The place on the screen of the frontmost mapped top-level window with this title.
    std::optional<area> window_area(const std::string& title) const;
    // Whether this window is still mapped among the top-level windows.
    bool still_shown(const area& window) const;
    // Whether this window has the display's keyboard focus: keys typed now reach it.
    bool has_keyboard(const area& window) const;
    std::optional<point> window_origin(const std::string& title) const;
    // The titles of the mapped top-level windows, front to back.
    std::vector<std::string> window_titles() const;
    // Asks the program to close this window as a window manager does when the user closes it
    // (WM_DELETE_WINDOW); sent straight to the window, so that it reaches windows the manager
    // passes by too (the program's boxes and menus).
    void close(const area& window);
    // For a failure's message: each mapped top-level window, front to back, with its place,
    // whether the window manager passes it by, and the client found in it.
    std::string describe_windows() const;
    // The titles of the windows that asked the window manager to iconify them since the last
    // call (what a desktop's window manager would receive).
    std::vector<std::string> iconify_requests();
    // The state changes ("_NET_WM_STATE_ABOVE" added or removed...) that windows asked of the
    // window manager since the last call. This and iconify_requests each take all the
    // requests waiting, so a test looks for one kind at a time.
    struct state_request {
        std::string title, state;
        bool add = false;
    };
    std::vector<state_request> state_requests();
    // The states a window's _NET_WM_STATE property holds (set before it is shown).
    std::vector<std::string> window_states(const std::string& title) const;

    void move(int x, int y);
    void press(int button = 1);
    void release(int button = 1);
    void click(int x, int y, int button = 1);
    // A left click with "Control", "Shift" or "Alt" held.
    void click_holding(const std::vector<std::string>& held, int x, int y);
    // Press at the first point, move there in steps, release at the second.
    void drag(point from, point to, int button = 1);
    void wheel(int x, int y, int notches);  // positive: away from the user
    // A key by its X name ("Return", "F1", "Delete", "a"), with "Control"/"Shift"/"Alt" held.
    void key(const std::string& name, const std::vector<std::string>& held = {});
    // UTF-8 text; a letter the US keyboard lacks ("ä", "Ä") is typed on a spare key given
    // its two cases, the capital with Shift.
    void type(const std::string& text);

    // The colour at a screen pixel as 0xRRGGBB.
    unsigned pixel(int x, int y) const;
    // The screen's pixels in a rectangle, rows top down, 0xRRGGBB each.
    std::vector<unsigned> pixels(int x, int y, int width, int height) const;
    // Writes the whole screen as a binary PPM (P6); false on failure.
    bool save_ppm(const std::string& path) const;

private:
    void sync() const;
    void type_letter(char32_t code);
    ::_XDisplay* display_ = nullptr;
};

}  // namespace orvix::test
