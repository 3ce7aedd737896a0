#!/usr/bin/env python3
"""tarn-devserver --static serving a page folder as a browser loads it: the media types the
browser insists on, gzip only when asked for, every way out of the folder refused, and the
server's own endpoints still answering beside the files.

    devserver_static.py TARN_DEVSERVER WORK_DIR
"""
import gzip
import http.client
import os
import shutil
import subprocess
import sys
import time

devserver, work = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


shutil.rmtree(work, ignore_errors=True)
page = os.path.join(work, "page")
os.makedirs(os.path.join(page, "levels"))
secret = b"outside-the-page-folder"
with open(os.path.join(work, "secret.txt"), "wb") as f:
    f.write(secret)
os.symlink(os.path.join(work, "secret.txt"), os.path.join(page, "link-out.txt"))
files = {
    "index.html": b"<!doctype html><title>Tarn</title>" + b"<p>board</p>" * 100,
    "tarn.js": b"console.log('tarn');\n" * 200,
    "tarn.wasm": b"\0asm\1\0\0\0" + bytes(range(256)) * 40,
    "tarn.data": bytes(4096),
    "manifest.webmanifest": b'{"name": "Tarn", "display": "standalone"' + b" " * 400 + b"}",
    "sw.js": b"self.addEventListener('fetch', () => {});\n" * 20,
    "icon-192.png": b"\x89PNG\r\n\x1a\n" + bytes(1000),
    "levels/index.html": b"<p>levels</p>",
}
for name, body in files.items():
    with open(os.path.join(page, name), "wb") as f:
        f.write(body)

log = open(os.path.join(work, "server.log"), "w+")
server = subprocess.Popen([devserver, "--port", "0", "--static", page], stdout=log, stderr=subprocess.STDOUT)
port = None
for _ in range(200):
    log.seek(0)
    for line in log.read().splitlines():
        if line.startswith("tarn-devserver listening on http://127.0.0.1:"):
            port = int(line.rsplit(":", 1)[1])
    if port:
        break
    time.sleep(0.05)
if not port:
    server.kill()
    sys.exit("tarn-devserver did not start")


def get(path, accept=None):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    headers = {} if accept is None else {"Accept-Encoding": accept}
    c.request("GET", path, headers=headers)  # the path goes out as written, ".." and all
    r = c.getresponse()
    body = r.read()
    c.close()
    return r.status, {k.lower(): v for k, v in r.getheaders()}, body


try:
    types = {
        "index.html": "text/html", "tarn.js": "text/javascript", "tarn.wasm": "application/wasm",
        "tarn.data": "application/octet-stream", "manifest.webmanifest": "application/manifest+json",
        "sw.js": "text/javascript", "icon-192.png": "image/png",
    }
    for name, want in types.items():
        status, h, body = get("/" + name)
        check(status == 200, f"{name}: status {status}")
        check(h.get("content-type", "").split(";")[0] == want, f"{name}: type {h.get('content-type')}, not {want}")
        check("content-encoding" not in h and body == files[name], f"{name}: not the file as it is without gzip asked")
        # A browser's header: brotli is offered too, but gzip is what it gets.
        status, h, body = get("/" + name, "gzip, deflate, br")
        if name.endswith(".png"):
            check("content-encoding" not in h and body == files[name], f"{name}: a picture is sent as it is")
            continue
        check(h.get("content-encoding") == "gzip", f"{name}: no gzip when asked ({h.get('content-encoding')})")
        check(h.get("content-encoding") == "gzip" and gzip.decompress(body) == files[name],
              f"{name}: the gzip does not unpack to the file")
        check(len(body) < len(files[name]), f"{name}: gzip is not smaller")
    status, h, body = get("/tarn.js", "gzip;q=0, identity")
    check("content-encoding" not in h and body == files["tarn.js"], "gzip;q=0 still got gzip")
    status, h, body = get("/", "identity")
    check(status == 200 and body == files["index.html"], "/ is not index.html")
    status, h, body = get("/levels/")
    check(status == 200 and body == files["levels/index.html"], "a folder is not its index.html")
    status, _, _ = get("/missing.js")
    check(status == 404, f"a missing file: {status}")

    for path in ["/../secret.txt", "/levels/../../secret.txt", "/%2e%2e/secret.txt", "/..%2fsecret.txt",
                 "//etc/passwd", "/link-out.txt", "/..\\secret.txt", "/%00/../secret.txt"]:
        status, _, body = get(path)
        check(status in (400, 403, 404) and secret not in body and b"root:" not in body,
              f"{path}: answered {status} with {body[:60]!r}")
    status, _, _ = get("/../secret.txt")
    check(status == 403, f"'..' is refused outright, not {status}")

    status, h, body = get("/json/")
    check(status == 200 and b"countryCode" in body, "the geolocation endpoint no longer answers beside the files")
finally:
    server.terminate()
    server.wait(10)

bad = subprocess.run([devserver, "--port", "0", "--static", os.path.join(work, "no-such-folder")],
                     capture_output=True, text=True, timeout=10)
check(bad.returncode != 0 and "not a folder" in bad.stderr, f"a missing folder starts the server: {bad.returncode}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("devserver static: all checks passed")
