#include "tests/e2e/desktop_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace orvix::test {

std::vector<desktop_window> orvix_windows(const std::string& display_name) {
    std::vector<desktop_window> out;
    Display* d = XOpenDisplay(display_name.c_str());
    if (!d) return out;
    auto property = [&](Window w, const char* name, Atom type, std::vector<unsigned char>& bytes) {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        bytes.clear();
        if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1 << 16, False, type, &actual, &format, &count,
                               &left, &data) == Success && data) {
            const std::size_t unit = format == 32 ? sizeof(long) : format / 8;
            bytes.assign(data, data + count * unit);
            XFree(data);
        }
        return count;
    };
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
        XClassHint hint{};
        if (!XGetClassHint(d, children[i], &hint)) continue;
        desktop_window w;
        w.instance = hint.res_name ? hint.res_name : "";
        w.class_name = hint.res_class ? hint.res_class : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (w.instance != "orvix") continue;
        std::vector<unsigned char> bytes;
        property(children[i], "_NET_WM_NAME", XInternAtom(d, "UTF8_STRING", False), bytes);
        w.name.assign(bytes.begin(), bytes.end());
        if (property(children[i], "_NET_WM_PID", XA_CARDINAL, bytes) == 1) w.pid = reinterpret_cast<long*>(bytes.data())[0];
        if (const auto n = property(children[i], "_NET_WM_ICON", XA_CARDINAL, bytes); n > 2) {
            const long* icon = reinterpret_cast<long*>(bytes.data());
            w.icon_width = icon[0];
            w.icon_height = icon[1];
            if (n == 2 + std::size_t(icon[0] * icon[1])) w.icon_centre = icon[2 + icon[0] * (icon[1] / 2) + icon[0] / 2] & 0xFFFFFFFFL;  // ARGB in 32 bits
        }
        Atom* protocols = nullptr;
        int n = 0;
        if (XGetWMProtocols(d, children[i], &protocols, &n)) {
            for (int k = 0; k < n; ++k) w.closes_by_message |= protocols[k] == XInternAtom(d, "WM_DELETE_WINDOW", False);
            XFree(protocols);
        }
        out.push_back(w);
    }
    if (children) XFree(children);
    XCloseDisplay(d);
    return out;
}

cursor_picture shown_cursor(const std::string& display_name) {
    cursor_picture out;
    Display* d = XOpenDisplay(display_name.c_str());
    if (!d) return out;
    int event_base = 0, error_base = 0;
    if (XFixesQueryExtension(d, &event_base, &error_base)) {
        if (XFixesCursorImage* image = XFixesGetCursorImage(d)) {
            out.width = image->width;
            out.height = image->height;
            out.hot_x = image->xhot;
            out.hot_y = image->yhot;
            // Xlib hands each 32-bit pixel over in a long.
            for (std::size_t i = 0; i < static_cast<std::size_t>(image->width) * image->height; ++i)
                out.pixels.push_back(static_cast<std::uint32_t>(image->pixels[i]));
            XFree(image);
        }
    }
    XCloseDisplay(d);
    return out;
}

}  // namespace orvix::test
