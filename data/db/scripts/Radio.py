# The script behind "PY_Radio", the radio window: each radio button plays the stream kept for
# it in this control's data ("Station.B_Radio1"...), which outlives the run. The address
# field takes a stream's address typed by the user and plays it at once; "Keep" puts the
# field's address on the chosen button. The chosen button is lit, the others not.
import enginec

ME = "PY_Radio"
BUTTONS = ("B_Radio1", "B_Radio2", "B_Radio3", "B_Radio4")
FIELD = "BM_RadioAddress"
WINDOW = "W_Radio"


def show_address(address):
    enginec.set("Bitmap", FIELD, "SetText", address or "-")


class Radio:
    """Plays, types and keeps the radio streams."""

    def __init__(self, control):
        self.control = control

    def chosen(self):
        name = enginec.cget(ME, "Selected")
        return name if name in BUTTONS else BUTTONS[0]

    def station(self, button):
        # "-" stands for a button without a stream yet.
        address = enginec.cget_sub(ME, "Station." + button)
        return "" if address == "-" else address

    def light(self, chosen):
        for button in BUTTONS:
            enginec.set("Button", button, "State", "Aktiv" if button == chosen else "Passiv")

    def play(self, address):
        enginec.cset(ME, "Address", address)
        show_address(address)
        if address:
            enginec.set("PlayerCommand", "PC_PlayerCommand", "StartRadio", address)

    def onRestore(self, value):
        # The window opens with the chosen button lit and its stream in the field.
        chosen = self.chosen()
        self.light(chosen)
        enginec.cset(ME, "Address", self.station(chosen))
        show_address(self.station(chosen))

    def onPlay(self, value):
        if value not in BUTTONS:
            return
        enginec.cset(ME, "Selected", value)
        self.light(value)
        self.play(self.station(value))

    def onType(self, value):
        # The in-place edit over the field, started with the address shown; Return plays.
        def edit(prop, text):
            enginec.set("TextEdit", "TE_TextEdit", prop, str(text))

        edit("Relativ", WINDOW)
        for prop in ("X", "Y", "Width", "Height"):
            edit(prop, enginec.cget(FIELD, prop))
        edit("MultiLine", "false")
        edit("TextLimit", "1000")
        edit("TextFilter", "*")
        edit("TextFilterNot", "*")
        enginec.cset("TE_TextEdit", "Text", "")
        # An empty write runs no action: an empty field starts with the scheme, selected.
        edit("Get", enginec.cget(ME, "Address") or "http://")
        typed = enginec.cget("TE_TextEdit", "Text").strip()
        if typed:
            self.play(typed)

    def onKeep(self, value):
        address = enginec.cget(ME, "Address")
        if address:
            enginec.cset_sub(ME, "Station." + self.chosen(), address)
