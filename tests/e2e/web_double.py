#!/usr/bin/env python3
"""A stand-in for the game's web service on the loopback, for the end-to-end tests:
servers register with it, games download its list, ask for the newest version and
for their public address. It listens on 127.0.0.1 only, on a free port it writes to
the file named by its first argument; a second argument, when given, is the version
it reports as the newest. It ends when its parent test kills it."""
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

servers = {}  # (ip, port) -> (fields, time of the last registration)
lock = threading.Lock()
newest = sys.argv[2] if len(sys.argv) > 2 else "0"


def clean(text):
    return "".join(" " if c in ",\r\n" else c for c in text)


class Service(BaseHTTPRequestHandler):
    def log_message(self, fmt, *args):
        sys.stderr.write("web double: " + (fmt % args) + "\n")

    def reply(self, body):
        data = body.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(url.query)
        if url.path == "/online/ip.php":
            return self.reply(self.client_address[0])
        if url.path == "/online/version.php":
            return self.reply("<version>%s</version><info_1>Version %s</info_1><info_2>New songs</info_2>"
                              "<info_3>Faster menus</info_3><url>http://127.0.0.1/download</url>" % (newest, newest))
        if url.path == "/online/vl_server.php" and query.get("page") == ["1"]:
            lines = ["[start]"]
            with lock:
                now = time.time()
                for (ip, port), (f, seen) in servers.items():
                    if now - seen > 60:
                        continue
                    lines.append(",".join([f.get("state", "0"), clean(f.get("name", "")), ip, str(port),
                                           f.get("playercount", "0"), f.get("version", "0"),
                                           f.get("pwprotected", "0"), clean(f.get("description", "")),
                                           f.get("playerlimit", "10"), clean(f.get("currentsong", "")),
                                           f.get("location", "0"), clean(f.get("players", ""))]))
            return self.reply("\n".join(lines) + "\n")
        self.send_error(404)

    def do_POST(self):
        url = urllib.parse.urlparse(self.path)
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(min(length, 65536)).decode("utf-8", "replace")
        if url.path == "/online/vl_server.php" and urllib.parse.parse_qs(url.query).get("page") == ["2"]:
            fields = {k: v[0] for k, v in urllib.parse.parse_qs(body, keep_blank_values=True).items()}
            key = (self.client_address[0], int(fields.get("port", "0") or 0))
            with lock:
                added = key not in servers
                servers[key] = (fields, time.time())
            return self.reply("[added]" if added else "[updated]")
        self.send_error(404)


def main():
    service = ThreadingHTTPServer(("127.0.0.1", 0), Service)
    with open(sys.argv[1] + ".tmp", "w") as out:
        out.write(str(service.server_address[1]))
    import os
    os.replace(sys.argv[1] + ".tmp", sys.argv[1])
    service.serve_forever()


if __name__ == "__main__":
    main()
