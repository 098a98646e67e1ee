"""Reads the COM interfaces out of Microsoft's WebView2.h (MIDL output).

Shared by the generators that need the SDK's interface list: each interface's
name, IID, base interface and methods in vtable order, as C++ declared them.
"""

import re
from dataclasses import dataclass, field
from pathlib import Path

_INTERFACE = re.compile(
    r'MIDL_INTERFACE\("(?P<iid>[0-9a-fA-F-]{36})"\)\s*'
    r'(?P<name>\w+)\s*:\s*public\s+(?P<base>\w+)\s*\{\s*public:(?P<body>.*?)\n\s*\};',
    re.S)
_METHOD = re.compile(
    r'virtual\s+(?P<ret>\w+)\s+STDMETHODCALLTYPE\s+(?P<name>\w+)\s*\((?P<params>[^)]*)\)\s*=\s*0\s*;',
    re.S)
_COMMENT = re.compile(r'/\*.*?\*/', re.S)


@dataclass
class Method:
    name: str
    returns: str
    params: str  # the declared parameter list, comments removed, one line


@dataclass
class Interface:
    name: str
    iid: str
    base: str
    methods: list = field(default_factory=list)


def read_interfaces(header: Path) -> dict:
    """Every C++ interface declared in `header`, by name, in declaration order."""
    text = header.read_text(encoding="utf-8", errors="replace")
    interfaces = {}
    for match in _INTERFACE.finditer(text):
        body = _COMMENT.sub("", match["body"])
        methods = [Method(m["name"], m["ret"], " ".join(m["params"].split()))
                   for m in _METHOD.finditer(body)]
        interfaces[match["name"]] = Interface(match["name"], match["iid"].lower(), match["base"], methods)
    return interfaces


def chain(interfaces: dict, name: str) -> list:
    """`name` and its bases up to (not including) IUnknown, most derived first."""
    result = []
    while name in interfaces:
        result.append(interfaces[name])
        name = interfaces[name].base
    return result
