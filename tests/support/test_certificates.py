"""Certificates for the certificate tests, made when the test server starts and served
from its files folder under certs/ (the tests also read them there directly):

    leaf.der        DER, issued by the run's test CA to the subject CN "Тестовый банк\\Root"
                    (Cyrillic letters and a backslash), serial number bytes A0 01 (as CryptoAPI
                    keeps them, least significant first: 01 A0), valid from 1 March 2024 00:00
                    to 1 March 2034 00:00 UTC; without extensions, so no certification
                    authority's
    leaf.sha1       its SHA-1 thumbprint, 40 upper-case hexadecimal digits
    root.der        the same subject, key and dates, serial number bytes A0 02, and basic
                    constraints (critical) saying cA TRUE: a certification authority's
    root.sha1       its thumbprint
    leaf.key        its private key (PEM, PKCS #8)
    leaf.pem        the certificate as PEM text, which is no DER certificate
    page.html       an HTML error page
    empty.der       no bytes
    truncated.der   the first half of leaf.der
    garbage.der     bytes that are no ASN.1 at all
    trailing.der    leaf.der followed by a stray byte

The certificate is written field by field, because the openssl tool of Debian 12 can set
neither a start of validity in the past nor a serial number of our choosing in raw form.
"""

import base64
import hashlib
import os
import subprocess

SHA256_WITH_RSA = "1.2.840.113549.1.1.11"
COMMON_NAME = "2.5.4.3"
BASIC_CONSTRAINTS = "2.5.29.19"


def openssl(folder, *arguments, data=None):
    """What the openssl tool writes to its output, run in `folder`; raises on failure."""
    try:
        result = subprocess.run(["openssl", *arguments], cwd=folder, input=data,
                                capture_output=True)
    except FileNotFoundError:
        raise RuntimeError("the command openssl is missing (Debian package openssl)") from None
    if result.returncode != 0:
        raise RuntimeError(f"openssl {' '.join(arguments)} failed:\n"
                           f"{result.stderr.decode(errors='replace').strip()}")
    return result.stdout


# --- DER ----------------------------------------------------------------------------------

def tlv(tag, content):
    size = len(content)
    if size < 0x80:
        length = bytes([size])
    else:
        octets = size.to_bytes((size.bit_length() + 7) // 8, "big")
        length = bytes([0x80 | len(octets)]) + octets
    return bytes([tag]) + length + content


def sequence(*items):
    return tlv(0x30, b"".join(items))


def oid(dotted):
    numbers = [int(n) for n in dotted.split(".")]
    body = bytes([numbers[0] * 40 + numbers[1]])
    for number in numbers[2:]:
        chunk = [number & 0x7F]
        number >>= 7
        while number:
            chunk.insert(0, 0x80 | (number & 0x7F))
            number >>= 7
        body += bytes(chunk)
    return tlv(0x06, body)


def name(common_name):
    attribute = sequence(oid(COMMON_NAME), tlv(0x0C, common_name.encode("utf-8")))
    return sequence(tlv(0x31, attribute))


def utc_time(text):
    return tlv(0x17, text.encode("ascii"))


def algorithm():
    return sequence(oid(SHA256_WITH_RSA), tlv(0x05, b""))


def authority_extensions():
    """[3] Extensions: basic constraints, critical, cA TRUE."""
    true = tlv(0x01, b"\xFF")
    constraints = sequence(oid(BASIC_CONSTRAINTS), true, tlv(0x04, sequence(true)))
    return tlv(0xA3, sequence(constraints))


# --- The files ----------------------------------------------------------------------------

def extract_subject(certificate):
    """The subject Name of a DER certificate, as bytes."""
    def read(data, offset):
        tag, size = data[offset], data[offset + 1]
        header = 2
        if size & 0x80:
            count = size & 0x7F
            size = int.from_bytes(data[offset + 2:offset + 2 + count], "big")
            header += count
        return tag, offset + header, offset + header + size

    _, offset, _ = read(certificate, 0)  # Certificate
    _, offset, _ = read(certificate, offset)  # TBSCertificate
    fields = []
    while len(fields) < 6:
        tag, _, end = read(certificate, offset)
        fields.append((tag, offset, end))
        offset = end
    # [0] version (when present), serial number, signature, issuer, validity, subject
    _, begin, end = fields[5] if fields[0][0] == 0xA0 else fields[4]
    return certificate[begin:end]


def make(state, folder):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(state, "ca.der"), "rb") as ca:
        issuer = extract_subject(ca.read())
    openssl(folder, "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048",
            "-out", "leaf.key")
    public_key = openssl(folder, "pkey", "-in", "leaf.key", "-pubout", "-outform", "DER")

    def issue(serial, extensions=b""):
        tbs = sequence(
            tlv(0xA0, tlv(0x02, b"\x02")),  # version 3
            tlv(0x02, serial),
            algorithm(),
            issuer,
            sequence(utc_time("240301000000Z"), utc_time("340301000000Z")),
            name("Тестовый банк\\Root"),
            public_key,
            extensions,
        )
        signature = openssl(state, "dgst", "-sha256", "-sign", "ca.key", data=tbs)
        return sequence(tbs, algorithm(), tlv(0x03, b"\x00" + signature))

    certificate = issue(b"\xA0\x01")
    root = issue(b"\xA0\x02", authority_extensions())

    pem = base64.encodebytes(certificate).decode().replace("\n", "")
    lines = [pem[i:i + 64] for i in range(0, len(pem), 64)]
    files = {
        "leaf.der": certificate,
        "leaf.sha1": hashlib.sha1(certificate).hexdigest().upper().encode(),
        "root.der": root,
        "root.sha1": hashlib.sha1(root).hexdigest().upper().encode(),
        "leaf.pem": ("-----BEGIN CERTIFICATE-----\n" + "\n".join(lines) +
                     "\n-----END CERTIFICATE-----\n").encode(),
        "page.html": b"<html><head><title>404 Not Found</title></head>"
                     b"<body><h1>Not Found</h1></body></html>\n",
        "empty.der": b"",
        "truncated.der": certificate[:len(certificate) // 2],
        "garbage.der": bytes((i * 73 + 41) % 256 for i in range(200)),
        "trailing.der": certificate + b"\x00",
    }
    for file_name, content in files.items():
        with open(os.path.join(folder, file_name), "wb") as file:
            file.write(content)
