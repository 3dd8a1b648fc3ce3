#!/usr/bin/python3
"""A freedesktop.org notification server for end-to-end tests.

Serves org.freedesktop.Notifications on the bus whose address is the first argument. Every call
it gets is written to stdout as one JSON line ({"call": "Notify", ...}); "ready" comes first,
once the name is ours. Lines on stdin drive it as a user would:
  invoke <id> <action>   the user clicked the notification (<action> "default") or one of its buttons
  dismiss <id>           the user closed it
"""

import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACE = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
INTROSPECTION = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
"""

# Reasons of NotificationClosed.
DISMISSED_BY_USER = 2
CLOSED_BY_CALL = 3


def record(entry):
    print(json.dumps(entry), flush=True)


def plain_hints(hints):
    # Image data and other binary hints say nothing a test reads.
    return {key: value for key, value in hints.items() if isinstance(value, (str, int, bool))}


class Server:
    def __init__(self, connection):
        self.connection = connection
        self.next_id = 1

    def emit(self, signal, signature, values):
        self.connection.emit_signal(None, PATH, INTERFACE, signal, GLib.Variant(signature, values))

    def on_call(self, _connection, sender, _path, _interface, method, parameters, invocation):
        if method == "Notify":
            app_name, replaces_id, icon, summary, body, actions, hints, timeout = parameters.unpack()
            notification_id = replaces_id or self.next_id
            if not replaces_id:
                self.next_id += 1
            record({"call": "Notify", "id": notification_id, "sender": sender, "app_name": app_name,
                    "replaces_id": replaces_id, "icon": icon, "summary": summary, "body": body,
                    "actions": actions, "hints": plain_hints(hints), "timeout": timeout})
            invocation.return_value(GLib.Variant("(u)", (notification_id,)))
        elif method == "CloseNotification":
            (notification_id,) = parameters.unpack()
            record({"call": "CloseNotification", "id": notification_id})
            invocation.return_value(None)
            self.emit("NotificationClosed", "(uu)", (notification_id, CLOSED_BY_CALL))
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("pimlet-test", "pimlet", "1", "1.2")))

    def on_command(self, line):
        words = line.split()
        if len(words) == 3 and words[0] == "invoke":
            notification_id = int(words[1])
            self.emit("ActionInvoked", "(us)", (notification_id, words[2]))
            self.emit("NotificationClosed", "(uu)", (notification_id, DISMISSED_BY_USER))
        elif len(words) == 2 and words[0] == "dismiss":
            self.emit("NotificationClosed", "(uu)", (int(words[1]), DISMISSED_BY_USER))
        else:
            record({"error": "unknown command", "line": line})
            return
        self.connection.flush_sync(None)
        record({"done": line})


def main():
    loop = GLib.MainLoop()
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    connection = Gio.DBusConnection.new_for_address_sync(sys.argv[1], flags, None, None)
    server = Server(connection)
    interface = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION).interfaces[0]
    connection.register_object(PATH, interface, server.on_call, None, None)

    def acquired(_connection, _name):
        record({"ready": True})

    def lost(_connection, _name):
        record({"error": "the notification server's name is taken"})
        loop.quit()

    Gio.bus_own_name_on_connection(connection, INTERFACE, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                   acquired, lost)

    def on_stdin(channel, condition):
        if condition & GLib.IO_IN:
            line = channel.readline()
            if line:
                server.on_command(line.strip())
                return True
        loop.quit()
        return False

    channel = GLib.IOChannel.unix_new(sys.stdin.fileno())
    GLib.io_add_watch(channel, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, on_stdin)
    loop.run()


if __name__ == "__main__":
    main()
