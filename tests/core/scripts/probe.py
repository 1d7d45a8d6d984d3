# Script objects and functions for the bridge tests. Everything that reaches them is
# recorded in `calls`, which the tests read back.
import enginec

calls = []


class Recorder:
    def __init__(self, control):
        self.control = control
        calls.append(("new", control.name))

    def onShow(self, value):
        calls.append(("Show", value))

    def onFail(self, value):
        raise ValueError("this handler fails")

    def onExit(self, value):
        raise SystemExit(3)

    def onForward(self, value):
        # A write from inside a handler that reaches another script object's handler.
        enginec.call(value, "Show", "forwarded")


class Broken:
    def __init__(self, control):
        raise RuntimeError("cannot be made")


class Lister:
    """Rows for a scripted model: `rows` entries named "Song <index>"."""

    rows = 3

    def __init__(self, control):
        self.control = control

    def onCount(self, value):
        calls.append(("Count", value))
        enginec.cset(self.control.name, "Count", str(Lister.rows))

    def onGet(self, value):
        calls.append(("Get", value, enginec.cget(self.control.name, "GetAddress")))
        enginec.cset_sub(self.control.name, "Model.Name", "Song " + value)
        if value == "0":
            enginec.cset_sub(self.control.name, "Model.Icon", "BM_First")


def refresh(control):
    calls.append(("refresh", control.name))
