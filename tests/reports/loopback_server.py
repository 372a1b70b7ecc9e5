#!/usr/bin/env python3
"""The HTTP tests' own server, on 127.0.0.1 only.

Usage: loopback_server.py DIR CERTDIR. Listens on one port per kind: plain http, https with a
good, a self-signed, a wrong-host and an expired certificate, a mute port that never accepts, and
an https_proxy-style CONNECT proxy. Writes DIR/ports.json when ready, keeps every raw request as
DIR/requests/NNNNNN.bin and every proxy tunnel as a line of DIR/proxy.log. Routes:
  /status/NNN          answers NNN (with a short body, none for 204 and 304)
  /files/NAME          answers 200 with DIR/files/NAME, 404 without it
  /redirect/KIND/REST  answers 302 to the same server's KIND port with /REST
  /moved/NNN/TO/REST   answers NNN with a Location by TO: "http" or "good" (that port of
                       127.0.0.1), "elsewhere" (the good port by the name localhost), "path"
                       (/REST alone) or "none" (no Location)
  /trickle/head/N      sends the status line, then a short header line a second for N seconds
  /trickle/body/N      sends the headers, then a body of N bytes one byte a second
  /hang                reads the request and never answers
  anything else        answers 200
Ends when its parent process does.
"""
import json
import os
import socket
import ssl
import sys
import threading
import time

DIR, CERTS = sys.argv[1], sys.argv[2]
REQUESTS = os.path.join(DIR, "requests")
os.makedirs(REQUESTS, exist_ok=True)
os.makedirs(os.path.join(DIR, "files"), exist_ok=True)
counter_lock = threading.Lock()
counter = [0]
ports = {}
REASONS = {200: "OK", 204: "No Content", 301: "Moved Permanently", 302: "Found", 303: "See Other",
           307: "Temporary Redirect", 308: "Permanent Redirect", 404: "Not Found", 503: "Service Unavailable"}


def record(raw):
    with counter_lock:
        counter[0] += 1
        name = os.path.join(REQUESTS, "%06d.bin" % counter[0])
    with open(name + ".part", "wb") as f:
        f.write(raw)
    os.rename(name + ".part", name)


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        piece = conn.recv(65536)
        if not piece:
            return None
        data += piece
    head, _, rest = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(rest) < length:
        piece = conn.recv(65536)
        if not piece:
            break
        rest += piece
    return head + b"\r\n\r\n" + rest, head.split(b"\r\n")[0].decode("latin-1")


def answer(conn, status, body=b"", headers=()):
    if status in (204, 304):
        body = b""
    lines = ["HTTP/1.1 %d %s" % (status, REASONS.get(status, "Status"))]
    lines += list(headers)
    lines += ["Content-Length: %d" % len(body), "Connection: close", "", ""]
    conn.sendall("\r\n".join(lines).encode("latin-1") + body)


def moved_location(target, rest):
    if target in ("http", "good"):
        return "%s://127.0.0.1:%d/%s" % ("http" if target == "http" else "https", ports[target], rest)
    if target == "elsewhere":
        return "https://localhost:%d/%s" % (ports["good"], rest)
    if target == "path":
        return "/" + rest
    return None


def trickle(conn, part, seconds):
    head = "HTTP/1.1 200 OK\r\n"
    if part == "head":
        conn.sendall(head.encode("latin-1"))
        for i in range(seconds):
            time.sleep(1)
            conn.sendall(b"X-Trickle-%d: a\r\n" % i)
        conn.sendall(b"Content-Length: 0\r\nConnection: close\r\n\r\n")
    else:
        conn.sendall((head + "Content-Length: %d\r\nConnection: close\r\n\r\n" % seconds).encode("latin-1"))
        for _ in range(seconds):
            time.sleep(1)
            conn.sendall(b" ")


def serve(conn, scheme):
    got = read_request(conn)
    if got is None:
        return
    raw, request_line = got
    record(raw)
    parts = request_line.split(" ")
    path = parts[1].split("?")[0] if len(parts) > 1 else "/"
    if path.startswith("/status/"):
        status = int(path[len("/status/"):])
        answer(conn, status, b"answer %d\n" % status)
    elif path.startswith("/files/"):
        name = os.path.join(DIR, "files", os.path.basename(path))
        if os.path.isfile(name):
            with open(name, "rb") as f:
                answer(conn, 200, f.read())
        else:
            answer(conn, 404, b"no such file\n")
    elif path.startswith("/redirect/"):
        kind, _, rest = path[len("/redirect/"):].partition("/")
        target_scheme = "http" if kind == "http" else "https"
        answer(conn, 302, b"", ["Location: %s://127.0.0.1:%d/%s" % (target_scheme, ports[kind], rest)])
    elif path.startswith("/moved/"):
        status, _, rest = path[len("/moved/"):].partition("/")
        target, _, rest = rest.partition("/")
        location = moved_location(target, rest)
        answer(conn, int(status), b"moved\n", ["Location: " + location] if location else [])
    elif path.startswith("/trickle/"):
        part, _, seconds = path[len("/trickle/"):].partition("/")
        trickle(conn, part, int(seconds))
    elif path == "/hang":
        time.sleep(3600)
    else:
        answer(conn, 200, b"ok\n")


def handle(conn, context, scheme):
    try:
        if context is not None:
            conn = context.wrap_socket(conn, server_side=True)
        serve(conn, scheme)
    except (OSError, ssl.SSLError, ValueError):
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass


def pipe(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
    except OSError:
        pass
    finally:
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def proxy(conn):
    try:
        data = b""
        while b"\r\n\r\n" not in data:
            piece = conn.recv(4096)
            if not piece:
                return
            data += piece
        line = data.split(b"\r\n")[0].decode("latin-1")
        method, target = line.split(" ")[:2]
        host, _, port = target.rpartition(":")
        with open(os.path.join(DIR, "proxy.log"), "a") as f:
            f.write(line + "\n")
        if method != "CONNECT" or host != "127.0.0.1":
            conn.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
            return
        upstream = socket.create_connection((host, int(port)))
        conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        threading.Thread(target=pipe, args=(upstream, conn), daemon=True).start()
        pipe(conn, upstream)
    except (OSError, ValueError):
        pass


def listener(kind):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(64)
    ports[kind] = s.getsockname()[1]
    return s


def tls_context(name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(CERTS, name + ".pem"), os.path.join(CERTS, name + ".key"))
    return context


def accept_loop(sock, context, kind):
    while True:
        conn, _ = sock.accept()
        if kind == "proxy":
            threading.Thread(target=proxy, args=(conn,), daemon=True).start()
        else:
            threading.Thread(target=handle, args=(conn, context, kind), daemon=True).start()


def main():
    kinds = {"http": None, "good": "good", "selfsigned": "selfsigned", "wronghost": "wronghost",
             "expired": "expired", "proxy": None}
    for kind, cert in kinds.items():
        sock = listener(kind)
        context = tls_context(cert) if cert else None
        threading.Thread(target=accept_loop, args=(sock, context, kind), daemon=True).start()
    mute = listener("mute")  # accepted by the kernel, never by us: a server that says nothing
    with open(os.path.join(DIR, "ports.json.part"), "w") as f:
        json.dump(ports, f)
    os.rename(os.path.join(DIR, "ports.json.part"), os.path.join(DIR, "ports.json"))
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.5)
    mute.close()


main()
