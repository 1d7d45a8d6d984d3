// The scene manager: first and later scenes, blends through a plug-in, hide, show, close.
#include "framework/szene_manager.h"

#include <dlfcn.h>

#include "core/process_values.h"
#include "tests/framework/scene_skin.h"

namespace orvix::test {
namespace {

// S_A paints P_A into W_A and reports its status to P_Watch's Show; S_B blends through the
// recorder plug-in with two parameters; S_C has no blender.
const char* const skin =
    "(Window\n(W_A\n.X = 0\n.Y = 0\n.Width = 100\n.Height = 80\n)\n"
    "(W_B\n.X = 0\n.Y = 0\n.Width = 100\n.Height = 80\n)\n"
    "(W_C\n.X = 200\n.Y = 0\n.Width = 50\n.Height = 50\n)\n)\n"
    "(Paint\n(P_A\n.File = a.bmp\n.Width = 100\n.Height = 80\n)\n(P_B\n.File = b.bmp\n.Width = 100\n.Height = 80\n)\n)\n"
    "(Probe\n(P_Watch\n.X = 0\n)\n)\n"
    "(SzeneManager\n(SM_Main\n.X = 0\n)\n)\n"
    "(Szene\n(S_A\n.Window = W_A\n(Visible_Execute\n: Paint.P_A\n)\n(Trigger\n.Status = P_Watch.Show\n)\n)\n"
    "(S_B\n.Window = W_B\n.Blender = recorder.dll\n(Blender\n.Stop = 2\n.Alpha = 4\n)\n"
    "(Visible_Execute\n: Paint.P_B\n)\n)\n"
    "(S_C\n.Window = W_C\n)\n)\n";

class szene_manager_test : public scene_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        picture("a.bmp", 100, 80, 0xC00000);
        picture("b.bmp", 100, 80, 0x0000C0);
        // Installed as recorder.so, the file that recorded() looks for with dlopen.
        install_plugin(ORVIX_BLEND_RECORDER, "recorder.so");
        load(skin);
        // P_Watch is made live here so it can receive S_A's status changes; the log is then
        // cleared so each test sees only its own calls.
        manager().get_control("Probe", "P_Watch");
        calls().clear();
    }
    // Performs a manager action; stdout of it in `output`.
    void perform(const std::string& property, const std::string& value) {
        testing::internal::CaptureStdout();
        manager().set("SzeneManager", "SM_Main", property, value);
        output = testing::internal::GetCapturedStdout();
    }
    std::string recorded() {
        // RTLD_NOLOAD finds the plug-in only if a blend has already loaded it; otherwise the
        // result is empty, which shows that no blend ran.
        void* module = dlopen((folder.path() / "recorder.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!module) return "";
        // Calls the plug-in's RecordedCalls for its log of calls as text.
        return reinterpret_cast<const char* (*)()>(dlsym(module, "RecordedCalls"))();
    }
    bool visible(const std::string& w) { return platform::is_window_visible(window(w)->native.handle); }
    // Requires SM_Main to be live and a SzeneManager, since the result is dereferenced.
    SzeneManager& sm() { return *dynamic_cast<SzeneManager*>(manager().find_control("SM_Main")); }

    std::string output;
};

TEST_F(szene_manager_test, the_first_scene_is_shown_without_blending) {
    perform("Open", "S_A");
    EXPECT_EQ(output.find("blend with"), std::string::npos);
    EXPECT_NE(output.find("S_A : "), std::string::npos);
    EXPECT_TRUE(visible("W_A"));
    // P_A is created, bound to its window and shown; S_A then passes its status through prepared,
    // show, szenefinished and open to P_Watch.
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "P_A:Engine=new", "P_A:Engine=window", "P_A:Visible=true", "P_A:Visible=szenefinished", "P_Watch:Show=Szene.S_A.Status.prepared",
                           "P_Watch:Show=Szene.S_A.Status.show", "P_Watch:Show=Szene.S_A.Status.szenefinished",
                           "P_Watch:Show=Szene.S_A.Status.open"}));
    EXPECT_EQ(sm().current, "S_A");
    EXPECT_EQ(sm().get("Current"), "S_A");
    // P_A's red picture has reached the screen.
    EXPECT_EQ(screen_pixel(50, 40), 0xC00000u);
}

TEST_F(szene_manager_test, a_later_new_scene_blends_into_its_picture) {
    perform("Open", "S_A");
    perform("Open", "S_B");
    EXPECT_NE(output.find("blend with blender recorder.dll\n"), std::string::npos) << output;
    // rfind at position 0 checks that the log begins with this sequence: the parameters in name
    // order, both sources and the destination at 100 x 80, then Begin and the first Blend step.
    EXPECT_EQ(recorded().rfind("SetParam Alpha=4\nSetParam Stop=2\nSetSource0 100x80\nSetSource1 100x80\n"
                               "SetDestination 100x80\nBegin\nBlend 0\n",
                               0),
              0u)
        << recorded();
    EXPECT_NE(recorded().find("End\n"), std::string::npos);
    EXPECT_TRUE(visible("W_B"));
    EXPECT_EQ(screen_pixel(50, 40), 0x0000C0u);  // the new scene's picture, not the plug-in's grey
    EXPECT_EQ(sm().current, "S_B");
    // Open of the current scene shows it again without blending.
    perform("Open", "S_B");
    EXPECT_EQ(output.find("blend with"), std::string::npos);
}

TEST_F(szene_manager_test, without_animations_or_blender_there_is_no_blend) {
    perform("Open", "S_A");
    // With animations off the plug-in is never loaded, so recorded() finds no module.
    animations_on = false;
    perform("Open", "S_B");
    EXPECT_EQ(output.find("blend with"), std::string::npos);
    EXPECT_EQ(recorded(), "");
    EXPECT_TRUE(visible("W_B"));
    animations_on = true;
    perform("Open", "S_C");  // no "Blender"
    EXPECT_EQ(output.find("blend with"), std::string::npos);
    EXPECT_TRUE(visible("W_C"));
}

TEST_F(szene_manager_test, a_live_scene_reopens_and_the_old_one_learns_its_successor) {
    perform("Open", "S_A");
    perform("Open", "S_B");
    perform("Open", "S_A");  // live, not current; S_A has no blender
    EXPECT_EQ(output.find("blend with"), std::string::npos);
    EXPECT_NE(output.find("resize szene S_A"), std::string::npos);
    // S_B, the scene being left, gets S_A in its Blend property.
    EXPECT_EQ(get_property("Szene", "S_B", "Blend"), "S_A");
    EXPECT_EQ(sm().current, "S_A");
    EXPECT_TRUE(visible("W_A"));
}

TEST_F(szene_manager_test, hide_show_and_close) {
    perform("Open", "S_A");
    perform("Hide", "true");
    EXPECT_FALSE(visible("W_A"));
    EXPECT_EQ(get_property("Szene", "S_A", "Status"), "hide");
    EXPECT_EQ(sm().current, "S_A");
    perform("Show", "true");
    EXPECT_TRUE(visible("W_A"));
    EXPECT_EQ(output.find("blend with"), std::string::npos);
    perform("Close", "S_A");
    EXPECT_FALSE(visible("W_A"));
    perform("Close", "S_Never");  // not live: nothing
    EXPECT_EQ(manager().find_control("S_Never"), nullptr);
}

TEST_F(szene_manager_test, copy_background_needs_a_current_scene) {
    SzeneManager& m = *dynamic_cast<SzeneManager*>(manager().get_control("SzeneManager", "SM_Main"));
    // Before any Open there is no current scene, so the copy fails.
    EXPECT_FALSE(m.CopyBackground("CopyBackground", "W_C"));
    perform("Open", "S_A");
    window("W_C")->set_visible("Visible", "create");
    EXPECT_TRUE(m.CopyBackground("CopyBackground", "W_C"));
    // The third byte of the first pixel holds 0xC0 from a.bmp, the picture of current scene S_A.
    EXPECT_EQ(window("W_C")->native.gc.back_buffer.row(0)[2], 0xC0);  // red pasted at (0, 0)
}

}  // namespace
}  // namespace orvix::test
