# The options script behind the control "PY_Options". Options live as properties of the
# control ("Option.Language", "Option.Toggle.QuickTips", ...); the program reads them there.
# The options window's switches turn them over here, and each change takes effect at once
# through the player command.
import enginec

OPTIONS = "PY_Options"
PLAYER = "PC_PlayerCommand"
# The CDDB switches take effect at the next look-up, which reads them.
SWITCHES = ("QuickTips", "AlwaysOnTop", "Animations", "LinkMP3", "LinkWAV", "LinkCDA", "LinkM3U", "CDDBOffline",
            "CDDBOnline")


def stored(name):
    return enginec.cget_sub(OPTIONS, "Option.Toggle." + name) == "true"


def show(name, on):
    button = "B_Opt" + name
    # A switch of the options window shows only while the window's controls live.
    if not enginec.cget(button, "Name"):
        return
    enginec.set("Button", button, "State", "Aktiv" if on else "Passiv")
    enginec.set("Button", button, "Visible", "screenupdate")


def by_trigger(action, on):
    # These actions read the new state from the player's "OnTrigger.Value".
    enginec.cset_sub(PLAYER, "OnTrigger.Value", "true" if on else "false")
    enginec.set("PlayerCommand", PLAYER, action, "true")


def apply(name, on):
    if name == "QuickTips":
        by_trigger("SwitchQuickTips", on)
    elif name == "Animations":
        by_trigger("SwitchAnimation", on)
    elif name == "AlwaysOnTop":
        enginec.set("PlayerCommand", PLAYER, "SwitchAlwaysOnTop", "On" if on else "Off")
    elif name.startswith("Link"):
        enginec.set("PlayerCommand", PLAYER, "Register", "true")


class Options:
    """Keeps the options of one script control."""

    def __init__(self, control):
        self.control = control

    def onEngine(self, value):
        # "new" when the control is made, "delete" at shutdown: nothing to keep besides the
        # stored properties.
        pass

    def onVisible(self, value):
        # The main window is there once its scene is finished: a window kept on top stays so.
        if value == "szenefinished" and stored("AlwaysOnTop"):
            apply("AlwaysOnTop", True)

    # The options window opens: its switches and the language show the stored values.
    def onShow(self, value):
        for name in SWITCHES:
            show(name, stored(name))
        language = enginec.cget_sub(OPTIONS, "Option.Language")
        if language:
            enginec.set("PlayerCommand", PLAYER, "SetLanguage", language)

    def onToggle(self, name):
        if name not in SWITCHES:
            return
        on = not stored(name)
        enginec.cset_sub(OPTIONS, "Option.Toggle." + name, "true" if on else "false")
        show(name, on)
        apply(name, on)
