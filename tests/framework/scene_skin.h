#pragma once
// Small test skins for the Window, Szene and SzeneManager tests: 24-bit BMP pictures, a
// "Paint" control that puts its picture into its window's back buffer, and a fixture on the
// headless window system.
#include <string>
#include <vector>

#include "framework/class_registry.h"
#include "framework/szene.h"
#include "framework/window_control.h"
#include "framework/window_map.h"
#include "platform/headless.h"
#include "tests/framework/framework_fixture.h"

namespace orvix::test {

// An uncompressed 24-bit BMP file of one colour (0xRRGGBB), rows bottom-up.
std::string bmp_file(int width, int height, unsigned rgb);

// Like a Bitmap control: on "Visible" = "true", and after a final resize once shown, it
// pastes the picture of its "File" at its X, Y into its window's back buffer. Records its
// calls in the probe log.
class painter : public probe {
public:
    painter();
    bool show(const std::string& property, const std::string& value);
    bool on_resize(base::event& e);
    void paint();

    bool shown = false;
};

class scene_fixture : public framework_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Throws away every control and window, as for a new test.
    void fresh();
    // Writes a picture file into the test folder (and forgets any cached one of that name).
    void picture(const std::string& file, int width, int height, unsigned rgb);
    // Copies a built plug-in into the test folder (the program folder of the test).
    void install_plugin(const std::string& built, const std::string& as);

    Window* window(const std::string& name);
    Szene* scene(const std::string& name);
    // 0xRRGGBB of the screen as a user sees it.
    static unsigned screen_pixel(int x, int y);
    static platform::rect window_rect(const Window& w);

    std::vector<std::string> pictures;
    class_override paint_class{"Paint", &make_control<painter>};
    class_override probe_class{"Probe", &make_control<probe>};
};

}  // namespace orvix::test
