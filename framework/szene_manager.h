#pragma once
// The scene manager (class "SzeneManager"): opens a scene by name, preparing its window off
// screen and blending from the old scene's picture into the new one with the new scene's
// blend plug-in. The main manager is "SM_Main". Main thread only.
#include <string>

#include "framework/control.h"

namespace orvix {

class SzeneManager : public control {
public:
    SzeneManager();

    bool Open(const std::string& property, const std::string& value);
    bool Close(const std::string& property, const std::string& value);
    bool Show(const std::string& property, const std::string& value);
    bool Hide(const std::string& property, const std::string& value);
    bool CopyBackground(const std::string& property, const std::string& value);
    bool Blend(const std::string& property, const std::string& value);

    void show_scene(const std::string& scene);
    void hide_scene(const std::string& scene);

    std::string current;
    bool blend_next = false;
    int number = -1;
    bool spare_flag = false;
};

}  // namespace orvix
