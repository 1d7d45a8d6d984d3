# Open, save and folder dialogs (the headless backend answers from a scripted queue).
add_library(platform_dialogs STATIC dialogs.cpp dialogs_headless.cpp)
