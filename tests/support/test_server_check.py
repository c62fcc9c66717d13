#!/usr/bin/env python3
"""Checks the running test server (VARNEX_TEST_SERVER names its state folder) against the
grammar of tests/support/test_server.h: one raw request per case, read to its very end, so
that the status, the headers, the bytes, the chunks and the way the connection ended are
all seen as a client sees them.

    test_server_check.py HASH_TOOL      (varnex-cpverify, for the vendor's digests)
"""

import hashlib
import os
import random
import socket
import ssl
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request

STATE = os.environ.get("VARNEX_TEST_SERVER", "")
if not STATE or len(sys.argv) != 2:
    sys.exit("usage: VARNEX_TEST_SERVER=STATE test_server_check.py HASH_TOOL (ctest runs it)")
HASH_TOOL = sys.argv[1]


def state_file(name, mode="r"):
    with open(os.path.join(STATE, name), mode) as file:
        return file.read()


HTTP = int(state_file("http_port"))
HTTPS = int(state_file("https_port"))
UNTRUSTED = int(state_file("untrusted_https_port"))
CA_DER = state_file("ca.der", "rb")
TIMEOUT = 30  # a fault that leaves a connection hanging fails instead of blocking the run


def pattern(size):
    return bytes((i * 31 + 7) % 251 for i in range(size))


def trusting_context():
    """A client context that trusts the server's certificate authority alone."""
    return ssl.create_default_context(cadata=CA_DER)


class Answer:
    def __init__(self, data, end):
        head, _, self.raw_body = data.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        self.status = int(lines[0].split()[1])
        self.header_lines = lines[1:]  # as sent, for the spelling of names and values
        self.headers = {}
        for line in self.header_lines:
            name, _, value = line.partition(":")
            self.headers[name.strip().lower()] = value.strip()
        self.end = end  # "close" (orderly, with close_notify over TLS), "reset" or "eof"
        self.chunks = None
        self.complete = True
        self.body = self.raw_body
        if self.headers.get("transfer-encoding") == "chunked":
            self.decode_chunks()

    def decode_chunks(self):
        """The chunk sizes as sent, the body they carry, and whether the last chunk came."""
        self.chunks, body, rest = [], b"", self.raw_body
        self.complete = False
        while rest:
            size_line, _, rest = rest.partition(b"\r\n")
            size = int(size_line, 16)
            if size == 0:
                self.complete = rest == b"\r\n"
                break
            self.chunks.append(size)
            body += rest[:size]
            rest = rest[size + 2:]
        self.body = body


class TlsConnection:
    """TLS driven over the socket by hand, so that a reset is seen as one: Python's own TLS
    socket reports a reset under TLS as an end without close_notify."""

    def __init__(self, connection, context, host):
        self.connection = connection
        self.incoming, self.outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        self.tls = context.wrap_bio(self.incoming, self.outgoing, server_hostname=host)
        self.run(self.tls.do_handshake)

    def run(self, operation, *arguments):
        while True:
            try:
                result = operation(*arguments)
            except ssl.SSLWantReadError:
                self.send_pending()
                data = self.connection.recv(65536)  # a reset raises ConnectionResetError
                if data:
                    self.incoming.write(data)
                else:
                    self.incoming.write_eof()
                continue
            self.send_pending()
            return result

    def send_pending(self):
        pending = self.outgoing.read()
        if pending:
            self.connection.sendall(pending)

    def sendall(self, data):
        self.run(self.tls.write, data)

    def recv(self, size):
        return self.run(self.tls.read, size)  # b"" only after close_notify


def fetch(path, method="GET", secure=False, host="127.0.0.1", headers=(), context=None,
          port=None, body=None):
    """One request on a connection of its own, read until the connection ends."""
    port = port or (HTTPS if secure else HTTP)
    if body is not None:
        headers = (*headers, ("Content-Length", len(body)))
    with socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT) as plain:
        connection = TlsConnection(plain, context or trusting_context(), host) if secure \
            else plain
        request = f"{method} {path} HTTP/1.1\r\nHost: {host}:{port}\r\n"
        request += "".join(f"{name}: {value}\r\n" for name, value in headers) + "\r\n"
        connection.sendall(request.encode("latin-1") + (body or b""))
        data = b""
        while True:
            try:
                piece = connection.recv(65536)
            except ConnectionResetError:
                return Answer(data, "reset")
            except ssl.SSLEOFError:
                return Answer(data, "eof")
            if not piece:
                return Answer(data, "close")
            data += piece


# --- The cases ----------------------------------------------------------------------------

SAMPLE = random.Random(7).randbytes(300_000)
with open(os.path.join(STATE, "files", "sample.bin"), "wb") as sample:
    sample.write(SAMPLE)

PLAIN_TARGET = f"http://127.0.0.1:{HTTP}/bytes/10"
SECURE_TARGET = f"https://localhost:{HTTPS}/bytes/10"
ECHO_HEADERS = (("User-Agent", "VarnexCheck/1.0"), ("X-Varnex", "a  b"))

BINARY = "application/octet-stream"
TEXT = "text/plain; charset=utf-8"
ABSENT = None


# The registration form as the wizard's QHttpMultiPart writes it: a part a field, each
# with its Content-Disposition alone; the boundary in the manner of Qt's.
BOUNDARY = "boundary_.oOo._MjQ2NjE5NTU0Mw==MTg3NTQ3OTk0"
FORM_TYPE = f'multipart/form-data; boundary="{BOUNDARY}"'
# Blanks at the ends of values, which must come back as they were sent.
FORM = [("product", "КриптоПро CSP 5.0".encode()), ("username", "Иван Петров ".encode()),
        ("company", 'ООО "Мелвар"'.encode()), ("email", b" ivan@example.org")]
FORM_ECHO = "".join(f"{name}={value.decode()}\n" for name, value in FORM).encode()


def part(name, value, *extra_headers):
    return [f'Content-Disposition: form-data; name="{name}"', *extra_headers], value


def multipart(parts):
    body = b""
    for headers, value in parts:
        body += f"--{BOUNDARY}\r\n".encode() + "".join(f"{h}\r\n" for h in headers).encode() \
            + b"\r\n" + value + b"\r\n"
    return body + f"--{BOUNDARY}--\r\n".encode()


GOOD_PARTS = [part(name, value) for name, value in FORM]


def vendor(query="", parts=GOOD_PARTS, content_type=FORM_TYPE, secure=False, method="POST"):
    """A request to the vendor's download service: the form made of `parts`."""
    return dict(path="/vendor/download" + query, method=method, secure=secure,
                headers=[("Content-Type", content_type)], body=multipart(parts))


VENDOR_HEADERS = {"distribution-number": "7", "version": "5.0.13000"}

# (name, request, expected): the request as fetch() takes it; of the answer, what is named.
CASES = [
    ("pattern", dict(path="/bytes/1000"),
     dict(status=200, body=pattern(1000), end="close",
          headers={"content-length": "1000", "connection": "close", "content-type": BINARY,
                   "transfer-encoding": ABSENT})),
    ("pattern across write blocks", dict(path="/bytes/3000000"),
     dict(status=200, body=pattern(3_000_000), headers={"content-length": "3000000"})),
    ("empty", dict(path="/bytes/0"),
     dict(status=200, body=b"", headers={"content-length": "0"})),
    ("HEAD: headers alone", dict(path="/bytes/1000", method="HEAD"),
     dict(status=200, body=b"", headers={"content-length": "1000"})),
    ("status with the usual body", dict(path="/bytes/10?status=503"),
     dict(status=503, body=pattern(10), headers={"content-length": "10"})),
    ("status of a client error", dict(path="/bytes/10?status=404"),
     dict(status=404, body=pattern(10))),
    ("no length", dict(path="/bytes/1000?length=none"),
     dict(status=200, body=pattern(1000), end="close", headers={"content-length": ABSENT})),
    ("chunked, one chunk", dict(path="/bytes/1000?chunked=1"),
     dict(status=200, body=pattern(1000), chunks=[1000], complete=True,
          headers={"transfer-encoding": "chunked", "content-length": ABSENT})),
    ("chunked, each piece a chunk", dict(path="/bytes/1000?chunked=1&chunks=300,300,400"),
     dict(body=pattern(1000), chunks=[300, 300, 400], complete=True)),
    ("pieces, the rest in one", dict(path="/bytes/1000?chunked=1&chunks=300,200&pause=0"),
     dict(body=pattern(1000), chunks=[300, 200, 500], complete=True)),
    ("pieces cut at the body's end", dict(path="/bytes/500?chunked=1&chunks=300,300&pause=0"),
     dict(body=pattern(500), chunks=[300, 200], complete=True)),
    ("pieces with a length", dict(path="/bytes/1000?chunks=300,300,400"),
     dict(status=200, body=pattern(1000), headers={"content-length": "1000"})),
    ("delay and pieces", dict(path="/bytes/1000?delay=20&chunks=500&chunked=1"),
     dict(status=200, body=pattern(1000), chunks=[500, 500], complete=True)),
    ("short", dict(path="/bytes/1000?short=400"),
     dict(status=200, body=pattern(400), end="close", headers={"content-length": "1000"})),
    ("short, chunked: no last chunk", dict(path="/bytes/1000?chunked=1&chunks=300&short=400"),
     dict(body=pattern(400), chunks=[300, 100], complete=False, end="close")),
    ("drop", dict(path="/bytes/1000?drop=400"),
     dict(status=200, body=pattern(400), end="reset", headers={"content-length": "1000"})),
    ("drop after much", dict(path="/bytes/3000000?drop=2000000"),
     dict(body=pattern(2_000_000), end="reset")),
    ("file", dict(path="/files/sample.bin"),
     dict(status=200, body=SAMPLE, headers={"content-length": str(len(SAMPLE)),
                                           "content-type": BINARY})),
    ("file in chunks", dict(path="/files/sample.bin?chunked=1&chunks=1000&pause=0"),
     dict(body=SAMPLE, chunks=[1000, len(SAMPLE) - 1000], complete=True)),
    ("file, short", dict(path="/files/sample.bin?short=5"),
     dict(body=SAMPLE[:5], end="close", headers={"content-length": str(len(SAMPLE))})),
    ("missing file", dict(path="/files/missing.bin"), dict(status=404)),
    ("file outside the folder", dict(path="/files/..%2Fca.key"), dict(status=404)),
    ("redirect", dict(path="/redirect?to=" + urllib.parse.quote(PLAIN_TARGET, safe="")),
     dict(status=302, headers={"location": PLAIN_TARGET, "content-type": TEXT})),
    *[(f"redirect {code}", dict(path=f"/redirect?code={code}&to={SECURE_TARGET}"),
       dict(status=code, headers={"location": SECURE_TARGET})) for code in (301, 303, 307, 308)],
    ("redirect to a relative address", dict(path="/redirect?to=/bytes/10"), dict(status=400)),
    ("redirect code that is none", dict(path=f"/redirect?code=200&to={PLAIN_TARGET}"),
     dict(status=400)),
    ("echo", dict(path="/echo?x=1&y=two%20words", headers=ECHO_HEADERS),
     dict(status=200, headers={"content-type": TEXT},
          body=(f"GET /echo?x=1&y=two%20words HTTP/1.1\nHost: 127.0.0.1:{HTTP}\n"
                "User-Agent: VarnexCheck/1.0\nX-Varnex: a  b\n").encode())),
    ("echo of HEAD", dict(path="/echo", method="HEAD"), dict(status=200, body=b"")),
    ("unknown address", dict(path="/nothing"), dict(status=404)),
    ("size that is no number", dict(path="/bytes/ten"), dict(status=400)),
    ("parameter that is no number", dict(path="/bytes/10?short=x"), dict(status=400)),
    # The same answers over TLS, whose orderly end carries close_notify.
    ("TLS pattern", dict(path="/bytes/1000", secure=True),
     dict(status=200, body=pattern(1000), end="close", headers={"content-length": "1000"})),
    ("TLS by the name localhost", dict(path="/bytes/10", secure=True, host="localhost"),
     dict(status=200, body=pattern(10))),
    ("TLS no length", dict(path="/bytes/1000?length=none", secure=True),
     dict(body=pattern(1000), end="close", headers={"content-length": ABSENT})),
    ("TLS chunks", dict(path="/bytes/1000?chunked=1&chunks=300,300,400&pause=0", secure=True),
     dict(body=pattern(1000), chunks=[300, 300, 400], complete=True)),
    ("TLS short", dict(path="/bytes/1000?short=400", secure=True),
     dict(body=pattern(400), end="close", headers={"content-length": "1000"})),
    ("TLS drop", dict(path="/bytes/1000?drop=400", secure=True),
     dict(body=pattern(400), end="reset")),
    # The vendor's download service: what the form must be.
    ("vendor: fields out of their order", vendor(parts=[GOOD_PARTS[i] for i in (1, 0, 2, 3)]),
     dict(status=400, headers={"gost": ABSENT})),
    ("vendor: a field missing", vendor(parts=GOOD_PARTS[:3]), dict(status=400)),
    ("vendor: a field too many", vendor(parts=GOOD_PARTS + [part("phone", b"1")]),
     dict(status=400)),
    ("vendor: a part with a Content-Type",
     vendor(parts=[GOOD_PARTS[0], part("username", FORM[1][1], "Content-Type: text/plain"),
                   *GOOD_PARTS[2:]]),
     dict(status=400)),
    ("vendor: an empty value", vendor(parts=[*GOOD_PARTS[:3], part("email", b"")]),
     dict(status=400)),
    ("vendor: not multipart/form-data",
     vendor(content_type=f'multipart/mixed; boundary="{BOUNDARY}"'), dict(status=400)),
    ("vendor: a boundary the body lacks", vendor(content_type="multipart/form-data; boundary=x"),
     dict(status=400)),
    ("vendor: GET", dict(path="/vendor/download"), dict(status=405, headers={"allow": "POST"})),
    ("vendor: POST elsewhere", vendor() | dict(path="/bytes/10"),
     dict(status=405, headers={"allow": "GET, HEAD"})),
    # The vendor's answer as the query shapes it.
    ("vendor: a file", vendor("?file=sample.bin"),
     dict(status=200, body=SAMPLE, headers={"content-type": BINARY} | VENDOR_HEADERS)),
    ("vendor: a missing file", vendor("?file=missing.bin"), dict(status=404)),
    ("vendor: names and number as given",
     vendor("?names=title&number=%20%2042abc&version=4.0.9975"),
     dict(status=200, lines=["Distribution-Number:   42abc", "Version: 4.0.9975"],
          names=["Gost"])),
    ("vendor: lower-case names", vendor("?names=lower"),
     dict(status=200, lines=["distribution-number: 7", "version: 5.0.13000"], names=["gost"])),
    ("vendor: no GOST header", vendor("?digest=none"),
     dict(status=200, headers={"gost": ABSENT} | VENDOR_HEADERS)),
    ("vendor: an empty GOST header", vendor("?digest=empty"),
     dict(status=200, lines=["GOST: "], headers=VENDOR_HEADERS)),
    ("vendor: a digest that is none", vendor("?digest=2001"), dict(status=400)),
    ("vendor: with the ordinary parameters", vendor("?bytes=3000&status=503&chunked=1&chunks=1000"
                                                    "&pause=0"),
     dict(status=503, body=pattern(3000), chunks=[1000, 2000], complete=True,
          headers=VENDOR_HEADERS)),
]


def differences(answer, expected):
    found = []
    for key in ("status", "end", "chunks", "complete"):
        if key in expected and getattr(answer, key) != expected[key]:
            found.append(f"{key} {getattr(answer, key)!r}, expected {expected[key]!r}")
    for name, value in expected.get("headers", {}).items():
        if answer.headers.get(name) != value:
            found.append(f"header {name}: {answer.headers.get(name)!r}, expected {value!r}")
    for line in expected.get("lines", []):
        if line not in answer.header_lines:
            found.append(f"no header line {line!r} in {answer.header_lines!r}")
    for name in expected.get("names", []):
        if name not in (line.partition(":")[0] for line in answer.header_lines):
            found.append(f"no header named {name!r} in {answer.header_lines!r}")
    if "body" in expected and answer.body != expected["body"]:
        body = answer.body
        first = next((i for i, (a, b) in enumerate(zip(body, expected["body"])) if a != b),
                     min(len(body), len(expected["body"])))
        found.append(f"body of {len(body)} bytes, expected {len(expected['body'])}; "
                     f"first difference at byte {first}: {body[first:first + 16]!r}")
    return found


# --- Checks that are not one request ------------------------------------------------------

def refused(**request):
    """The TLS failure the request meets, or a failure message when it succeeds."""
    try:
        fetch("/bytes/10", secure=True, **request)
    except ssl.SSLCertVerificationError:
        return []
    return ["the certificate was accepted"]


def thumbprint_is_sha1_of_der():
    expected = hashlib.sha1(CA_DER).hexdigest().upper()
    text = state_file("ca.sha1").strip()
    return [] if text == expected else [f"ca.sha1 {text!r}, expected {expected!r}"]


def idle_connection_blocks_nobody(secure):
    """A client that connects and says nothing (not even a TLS hello) holds only its own
    connection: another request is answered meanwhile."""
    idle = socket.create_connection(("127.0.0.1", HTTPS if secure else HTTP), timeout=TIMEOUT)
    with idle:
        return differences(fetch("/bytes/10", secure=secure), dict(status=200, body=pattern(10)))


def client_follows_redirect():
    """urllib follows /redirect from HTTP to HTTPS and gets the target's body."""
    address = f"http://127.0.0.1:{HTTP}/redirect?code=307&to=" + urllib.parse.quote(
        f"https://127.0.0.1:{HTTPS}/bytes/100", safe="")
    opener = urllib.request.build_opener(urllib.request.HTTPSHandler(context=trusting_context()))
    with opener.open(address, timeout=TIMEOUT) as response:
        body = response.read()
    return [] if body == pattern(100) else [f"body {body[:16]!r}..., not the pattern"]


def tool_digest(algorithm, data):
    """What the hash tool prints first for `data`, without its line end."""
    with tempfile.NamedTemporaryFile() as file:
        file.write(data)
        file.flush()
        run = subprocess.run([HASH_TOOL, "-mk", "-alg", algorithm, file.name],
                             capture_output=True, check=True, timeout=TIMEOUT)
    return run.stdout.split(b"\r\n")[0].decode("ascii")


def vendor_digest(request, algorithm, expected, lower=False):
    """The vendor's answer is as expected and its GOST is the hash tool's digest of the
    body that came (in lower case when asked)."""
    answer = fetch(**request)
    found = differences(answer, expected)
    digest = tool_digest(algorithm, answer.body)
    if lower:
        digest = digest.lower()
    if answer.headers.get("gost") != digest:
        found.append(f"GOST {answer.headers.get('gost')!r}, the tool's {algorithm} {digest!r}")
    return found


CHECKS = [
    ("TLS without the authority is refused", lambda: refused(context=ssl.create_default_context())),
    ("TLS by a name the certificate lacks is refused", lambda: refused(host="example.org")),
    ("the untrusted listener's certificate is refused", lambda: refused(port=UNTRUSTED)),
    ("the untrusted listener answers when not verified",
     lambda: differences(fetch("/bytes/10", secure=True, port=UNTRUSTED,
                               context=ssl._create_unverified_context()),
                         dict(status=200, body=pattern(10)))),
    ("ca.sha1 is the authority's SHA-1", thumbprint_is_sha1_of_der),
    ("an idle HTTP client blocks nobody", lambda: idle_connection_blocks_nobody(False)),
    ("an idle TLS client blocks nobody", lambda: idle_connection_blocks_nobody(True)),
    ("a client follows a redirect to HTTPS", client_follows_redirect),
    ("vendor: the distribution with the GOST R 34.11-2012 digest",
     lambda: vendor_digest(vendor(), "GR3411_2012_256",
                           dict(status=200, body=pattern(4096), headers=VENDOR_HEADERS,
                                lines=["DISTRIBUTION-NUMBER: 7", "VERSION: 5.0.13000"]))),
    ("vendor: over TLS", lambda: vendor_digest(vendor("?bytes=300000", secure=True),
                                               "GR3411_2012_256",
                                               dict(status=200, body=pattern(300_000)))),
    ("vendor: the GOST R 34.11-94 digest",
     lambda: vendor_digest(vendor("?digest=1994&file=sample.bin"), "GR3411",
                           dict(status=200, body=SAMPLE))),
    ("vendor: the digest in lower case",
     lambda: vendor_digest(vendor("?digest=lower"), "GR3411_2012_256",
                           dict(status=200, body=pattern(4096)), lower=True)),
    ("vendor: an empty body with its headers",
     lambda: vendor_digest(vendor("?empty=1&file=sample.bin"), "GR3411_2012_256",
                           dict(status=200, body=b"", headers={"content-length": "0"} |
                                VENDOR_HEADERS))),
    ("vendor: the form echoed as it came",
     lambda: vendor_digest(vendor("?echo=1"), "GR3411_2012_256",
                           dict(status=200, body=FORM_ECHO,
                                headers={"content-type": TEXT} | VENDOR_HEADERS))),
]


def main():
    failures = 0
    runs = [(name, lambda r=request, e=expected: differences(fetch(**r), e))
            for name, request, expected in CASES] + CHECKS
    for name, run in runs:
        try:
            problems = run()
        except Exception as error:  # a failure of one case must not hide the others
            problems = [f"{type(error).__name__}: {error}"]
        print(f"{'ok  ' if not problems else 'FAIL'} {name}" +
              "".join(f"\n       {problem}" for problem in problems))
        failures += bool(problems)
    print(f"{len(runs) - failures} of {len(runs)} passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
