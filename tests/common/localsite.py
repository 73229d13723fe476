#!/usr/bin/python3
"""A small web site on 127.0.0.1 for the downloader's tests and benchmarks.

Usage: localsite.py DIR  -- serves DIR on a free port of 127.0.0.1 and prints
"PORT <n>" on its first line. Besides the files of DIR it answers:
  /watch?v=ID        a video page titled ID (page.html with the title replaced)
  /broken/NAME       the file NAME announced whole but cut off halfway
  /slow/NAME         the file NAME sent slowly (a few KiB a second)
  /ranged/NAME       the file NAME sent at a steady rate (query "rate", KiB a second,
                     default 20), honouring a "Range: bytes=N-[M]" request with 206
Every request for /ranged/ is logged to DIR/requests.log as "PATH<TAB>RANGE" (RANGE
"-" when the request had none).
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
        if url.path.startswith("/ranged/"):
            self.send_ranged(url)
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


    def send_ranged(self, url):
        name = os.path.basename(url.path[len("/ranged/"):])
        path = os.path.join(ROOT, name)
        rng = self.headers.get("Range")
        with LOG_LOCK, open(os.path.join(ROOT, "requests.log"), "a", encoding="utf-8") as log:
            log.write("%s\t%s\n" % (url.path, rng or "-"))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            data = f.read()
        try:
            rate = max(1, int(urllib.parse.parse_qs(url.query).get("rate", ["20"])[0]))
        except ValueError:
            rate = 20
        start, end = 0, len(data) - 1
        if rng and rng.startswith("bytes="):
            first, _, last = rng[len("bytes="):].partition("-")
            try:
                start = int(first) if first else 0
                end = min(int(last), end) if last else end
            except ValueError:
                start, end = 0, len(data) - 1
            if start >= len(data):
                self.send_response(416)
                self.send_header("Content-Range", "bytes */%d" % len(data))
                self.end_headers()
                return
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, len(data)))
        else:
            self.send_response(200)
        self.send_header("Content-Type", "video/mp4")
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Length", str(end - start + 1))
        self.end_headers()
        step = max(1, rate * 1024 // 10)
        try:
            for i in range(start, end + 1, step):
                self.wfile.write(data[i : min(i + step, end + 1)])
                self.wfile.flush()
                time.sleep(0.1)
        except OSError:
            pass


LOG_LOCK = threading.Lock()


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
