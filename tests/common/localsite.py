#!/usr/bin/python3
"""A small web site on 127.0.0.1 for the downloader's tests and benchmarks.

Usage: localsite.py DIR  -- serves DIR on a free port of 127.0.0.1 and prints
"PORT <n>" on its first line. Besides the files of DIR it answers:
  /watch?v=ID        a video page titled ID (page.html with the title replaced)
  /broken/NAME       the file NAME announced whole but cut off halfway
  /slow/NAME         the file NAME sent slowly (a few KiB a second)
Ends when its standard input closes.
"""
import http.server
import os
import socketserver
import sys
import threading
import time
import urllib.parse

ROOT = os.path.abspath(sys.argv[1])


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=ROOT, **kwargs)

    def log_message(self, *args):
        pass

    def send_bytes(self, data, ctype, length=None):
        self.send_response(200)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data) if length is None else length))
        self.end_headers()

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/watch":
            vid = urllib.parse.parse_qs(url.query).get("v", [""])[0]
            with open(os.path.join(ROOT, "page.html"), encoding="utf-8") as f:
                page = f.read().replace("Test Clip", "Clip " + vid)
            data = page.encode("utf-8")
            self.send_bytes(data, "text/html; charset=utf-8")
            self.wfile.write(data)
            return
        for prefix in ("/broken/", "/slow/"):
            if url.path.startswith(prefix):
                name = os.path.basename(url.path[len(prefix):])
                path = os.path.join(ROOT, name)
                if not os.path.isfile(path):
                    self.send_error(404)
                    return
                with open(path, "rb") as f:
                    data = f.read()
                self.send_bytes(data, "video/mp4")
                try:
                    if prefix == "/broken/":
                        self.wfile.write(data[: len(data) // 2])
                        self.wfile.flush()
                        self.close_connection = True
                    else:
                        for i in range(0, len(data), 2048):
                            self.wfile.write(data[i : i + 2048])
                            self.wfile.flush()
                            time.sleep(0.5)
                except OSError:
                    pass
                return
        super().do_GET()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        sys.stdin.read()
    except KeyboardInterrupt:
        pass
    server.shutdown()


if __name__ == "__main__":
    main()
