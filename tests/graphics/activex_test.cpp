// The "ActiveX" control class on a window of the headless window system, with a component
// of the in-process registry that records what it is asked, and with classes nobody made.
#include "graphics/activex_control.h"

#include "tests/framework/scene_skin.h"

namespace orvix::test {
namespace {

// Function-local static, so the log outlives each test; SetUp clears it and every
// recording_component appends to it, so a test sees only what components were asked since then.
std::vector<std::string>& component_log() {
    static std::vector<std::string> lines;
    return lines;
}

// Answers the members below; "onBroken" fails when called.
class recording_component : public activex_component {
public:
    // Linear search by exact name; a name outside the array gives -1, which the control reports as
    // "not found" (the "Zoom" row).
    int find_member(const std::string& name) override {
        for (int i = 0; i < static_cast<int>(std::size(members)); ++i)
            if (name == members[i]) return i;
        return -1;
    }
    // Logs "member(argument)" and fails only for onBroken, so a call of "Broken" is logged as
    // "onBroken(1)" and the control prints "invoke failed".
    bool call_method(int member, const std::string& argument) override {
        component_log().push_back(std::string(members[member]) + "(" + argument + ")");
        return std::string(members[member]) != "onBroken";
    }
    // Logs "member=value" and always succeeds; creation writes "Typ" and "Name" through it.
    bool put_property(int member, const std::string& value) override {
        component_log().push_back(std::string(members[member]) + "=" + value);
        return true;
    }
    // A name's position here is the member index find_member hands out and the other two methods
    // take: "Typ" is 0, "onBroken" is 5.
    static constexpr const char* members[] = {"Typ", "Name", "onEngine", "onSetPicture", "onResize", "onBroken"};
};

// All three controls share the rectangle 10, 20, 50 x 30 in W_Test: AX_Image names the class the
// fixture registers, AX_Browser a class with no factory, AX_Bare no class at all.
const char* const skin =
    "(Window\n(W_Test\n.Title = Test\n.Width = 200\n.Height = 150\n)\n)\n"
    "(Szene\n(S_Test\n.Window = W_Test\n(Visible_Execute\n: Bitmap.BM_Back\n)\n)\n)\n"
    "(Bitmap\n(BM_Back\n.File = green.bmp\n.Size = fixed\n.Width = 200\n.Height = 150\n)\n)\n"
    "(ActiveX\n"
    "(AX_Image\n.Window = W_Test\n.ActiveXClass = Orvix.Picture\n.X = 10\n.Y = 20\n.Width = 50\n.Height = 30\n)\n"
    "(AX_Browser\n.Window = W_Test\n.ActiveXClass = Shell.Explorer\n.X = 10\n.Y = 20\n.Width = 50\n.Height = 30\n)\n"
    "(AX_Bare\n.Window = W_Test\n.X = 10\n.Y = 20\n.Width = 50\n.Height = 30\n)\n"
    ")\n";

class activex_test : public scene_fixture {
protected:
    // The factory is registered before the skin is loaded, so it is in place for every control
    // made afterwards; it counts creations in `made` and expects a non-zero host window.
    void SetUp() override {
        scene_fixture::SetUp();
        component_log().clear();
        register_activex_component("Orvix.Picture", [this](platform::window_handle host) {
            ++made;
            EXPECT_NE(host, 0u);
            return std::make_unique<recording_component>();
        });
        picture("green.bmp", 20, 20, 0x00C040);
        load(skin);
        scene("S_Test")->activate("Visible", "true");
        platform::headless::run_pending();
    }
    void TearDown() override {
        // Registering nullptr drops the factory, whose lambda captures this fixture, before the
        // fixture is destroyed.
        register_activex_component("Orvix.Picture", nullptr);
        scene_fixture::TearDown();
    }
    // Creates the control; `output` holds what it said.
    ActiveX& make(const std::string& name) {
        // Stdout is captured only around get_control, so `output` holds just what creation
        // printed.
        testing::internal::CaptureStdout();
        auto* c = dynamic_cast<ActiveX*>(manager().get_control("ActiveX", name));
        output = testing::internal::GetCapturedStdout();
        return *c;
    }
    std::string said(const std::function<void()>& action) {
        // Returns whatever `action` printed to stdout.
        testing::internal::CaptureStdout();
        action();
        return testing::internal::GetCapturedStdout();
    }
    // The host window's rectangle in its parent's client area.
    platform::rect host_rect(const ActiveX& c) {
        // Example: a parent at (100, 50)-(300, 200) and a host at (110, 70)-(160, 100) give {10,
        // 20, 60, 50}, a 50 x 30 rectangle at 10, 20.
        platform::rect host, parent;
        platform::get_window_rect(c.host_window, host);
        platform::get_window_rect(window("W_Test")->native.handle, parent);
        return {host.left - parent.left, host.top - parent.top, host.right - parent.left, host.bottom - parent.top};
    }

    int made = 0;
    std::string output;
};

TEST_F(activex_test, creation_hosts_a_known_component_and_reports_the_others) {
    struct row {
        const char* name;
        bool created;
        std::string said;
    };
    // In the AX_Bare row the empty class leaves nothing after "load ActiveX component " but the
    // space.
    const row rows[] = {
        {"AX_Image", true, "load ActiveX component Orvix.Picture\nactivate ActiveX component Orvix.Picture\n"},
        {"AX_Browser", false, "load ActiveX component Shell.Explorer\ncannot create Active X control Shell.Explorer\n"},
        {"AX_Bare", false, "load ActiveX component \nActiveX class for control missing\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ActiveX& c = make(r.name);
        EXPECT_EQ(c.created, r.created);
        EXPECT_EQ(output, r.said);
        // The host window exists either way, at the control's place.
        ASSERT_NE(c.host_window, 0u);
        // The host's window class is "ax:" followed by the control's name.
        EXPECT_EQ(platform::get_class_name(c.host_window), std::string("ax:") + r.name);
        EXPECT_TRUE(platform::is_window_visible(c.host_window));
        const platform::rect at = host_rect(c);
        EXPECT_EQ(at.left, 10);
        EXPECT_EQ(at.top, 20);
        EXPECT_EQ(at.width(), 50);
        EXPECT_EQ(at.height(), 30);
    }
    // The component learnt its host and got "Engine" = "new"; a second "new" makes nothing.
    EXPECT_THAT(component_log(), testing::ElementsAre("Typ=ActiveX", "Name=AX_Image", "onEngine(new)"));
    // get_control hands back the AX_Image made above, so `made` stays 1 while the repeated "new"
    // answers false.
    EXPECT_FALSE(make("AX_Image").Engine("Engine", "new"));
    EXPECT_EQ(made, 1);
}

TEST_F(activex_test, property_writes_become_calls_of_the_component) {
    ActiveX& c = make("AX_Image");
    // Drops creation's entries so only the SetPicture call remains.
    component_log().clear();
    // A property goes to the component as a call of "on" plus its name, prints nothing, and the
    // value is still stored on the control.
    EXPECT_EQ(said([&] { c.activate("SetPicture", "C:\\covers\\a.bmp"); }), "");
    EXPECT_THAT(component_log(), testing::ElementsAre("onSetPicture(C:\\covers\\a.bmp)"));
    EXPECT_EQ(c.get("SetPicture"), "C:\\covers\\a.bmp");
    struct row {
        const char* property;
        const char* said;
    };
    // "Zoom" has no member; "Broken" maps to onBroken, which fails.
    for (const row& r : {row{"Zoom", "Active X AX_Image call Zoom not found\n"},
                         row{"Broken", "Active X AX_Image call Broken invoke failed\n"}}) {
        SCOPED_TRACE(r.property);
        EXPECT_EQ(said([&] { EXPECT_FALSE(c.ActiveXCall(r.property, "1")); }), r.said);
    }
}

TEST_F(activex_test, without_a_component_properties_are_kept_and_calls_answer_false) {
    // AX_Browser's class has no factory and AX_Bare has no class, so neither has a component.
    for (const char* name : {"AX_Browser", "AX_Bare"}) {
        SCOPED_TRACE(name);
        ActiveX& c = make(name);
        EXPECT_EQ(said([&] { c.activate("SetPicture", "a.bmp"); }), "");
        EXPECT_EQ(c.get("SetPicture"), "a.bmp");
        EXPECT_FALSE(c.ActiveXCall("SetPicture", "a.bmp"));
    }
    // Neither control reached any component.
    EXPECT_TRUE(component_log().empty());
}

TEST_F(activex_test, a_resize_moves_the_host_for_every_kind_but_the_intermediate_one) {
    struct row {
        int kind;
        bool moves;
    };
    // Kind 0 leaves the host where the skin put it; kinds 1, 3 and 4 move it. Each row starts from
    // fresh() and a new load, so an earlier row cannot leave the host moved.
    for (const row& r : {row{0, false}, row{1, true}, row{3, true}, row{4, true}}) {
        SCOPED_TRACE(r.kind);
        fresh();
        load(skin);
        scene("S_Test")->activate("Visible", "true");
        ActiveX& c = make("AX_Image");
        component_log().clear();
        c.set("X", "5");
        c.set("Y", "6");
        c.set("Width", "70");
        c.set("Height", "40");
        auto e = base::make<base::resizeevent>();
        // flag_b carries the resize kind.
        e.flag_b = r.kind;
        const std::string out = said([&] { c.dispatch(e); });
        const platform::rect at = host_rect(c);
        if (r.moves) {
            // The printed line runs the control's name straight into X:Y:Width:Height.
            EXPECT_EQ(out, "resize activex : AX_Image5:6:70:40\n");
            EXPECT_THAT(component_log(), testing::ElementsAre("onResize(true)"));
            EXPECT_EQ(at.left, 5);
            EXPECT_EQ(at.top, 6);
            EXPECT_EQ(at.width(), 70);
            EXPECT_EQ(at.height(), 40);
            EXPECT_TRUE(platform::is_window_visible(c.host_window));
        } else {
            EXPECT_EQ(out, "");
            EXPECT_TRUE(component_log().empty());
            // 10 and 50 are the skin's values, untouched by the set calls above.
            EXPECT_EQ(at.left, 10);
            EXPECT_EQ(at.width(), 50);
        }
    }
}

}  // namespace
}  // namespace orvix::test
