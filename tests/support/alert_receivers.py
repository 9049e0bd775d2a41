#!/usr/bin/python3
"""An SMTP server and an HTTP receiver for the alert routes' tests.

alert_receivers.py smtp PORT FOLDER   each mail taken is a file in FOLDER
alert_receivers.py http PORT FOLDER   each POST's body is a file in FOLDER;
                                      FOLDER/status holds the status to
                                      answer (200 when there is none)
Both listen on 127.0.0.1 until killed; files are written whole (a name
starting with "." until then), numbered in the order taken.
"""
import http.server
import itertools
import os
import sys
import time

kind, port, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]
numbers = itertools.count(1)


def keep(data):
    name = "%04d" % next(numbers)
    with open(os.path.join(folder, "." + name), "wb") as out:
        out.write(data)
    os.rename(os.path.join(folder, "." + name), os.path.join(folder, name))


if kind == "smtp":
    from aiosmtpd.controller import Controller

    class Keeper:
        async def handle_DATA(self, server, session, envelope):
            keep(envelope.original_content or envelope.content)
            return "250 taken"

    controller = Controller(Keeper(), hostname="127.0.0.1", port=port)
    controller.start()
    while True:
        time.sleep(3600)
else:
    class Receiver(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            status_file = os.path.join(folder, "status")
            status = int(open(status_file).read()) if os.path.exists(status_file) else 200
            if status == 200:
                keep(body)
            self.send_response(status)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def log_message(self, *args):
            pass

    http.server.HTTPServer(("127.0.0.1", port), Receiver).serve_forever()
