# The options script behind the control "PY_Options". Options live as properties of the
# control ("Option.Language", "Option.Toggle.QuickTips", ...); the program reads them there.


class Options:
    """Keeps the options of one script control."""

    def __init__(self, control):
        self.control = control

    def onEngine(self, value):
        # "new" when the control is made, "delete" at shutdown: nothing to keep besides the
        # stored properties.
        pass
