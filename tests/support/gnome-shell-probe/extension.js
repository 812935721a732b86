// For the tests only: a D-Bus object, org.tessel.TestProbe on the session bus, with an Eval
// like the shell's own (which is off outside its unsafe mode, and turning that mode on puts
// up a notification that would be in every screenshot).
const { Gio } = imports.gi;

const iface = `<node><interface name="org.tessel.TestProbe">
  <method name="Eval"><arg type="s" direction="in" name="code"/>
    <arg type="b" direction="out" name="ok"/><arg type="s" direction="out" name="json"/></method>
</interface></node>`;

class Probe {
    Eval(code) {
        try {
            const value = JSON.stringify(eval(code));
            return [true, value === undefined ? '' : value];
        } catch (e) {
            return [false, `${e}`];
        }
    }
}

let exported = null;
let owner = 0;

function init() {
}

function enable() {
    exported = Gio.DBusExportedObject.wrapJSObject(iface, new Probe());
    exported.export(Gio.DBus.session, '/org/tessel/TestProbe');
    owner = Gio.DBus.session.own_name('org.tessel.TestProbe', Gio.BusNameOwnerFlags.NONE, null, null);
}

function disable() {
    Gio.DBus.session.unown_name(owner);
    exported.unexport();
    exported = null;
}
