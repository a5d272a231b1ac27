#!/usr/bin/env python3
"""Prints a C++ string literal holding the Shift-JIS bytes of each argument.

Program strings must be Shift-JIS bytes (the machine's encoding) while the
sources are UTF-8, and clang has no -fexec-charset for CP932: write them as
escapes. Usage: python3 tools/sjis_literal.py "文字列＞" ...
"""
import sys

def literal(text):
    out, after_escape = ['"'], False
    for byte in text.encode('cp932'):
        ch = chr(byte)
        if byte >= 0x80 or byte < 0x20:
            out.append('\\x%02X' % byte)
            after_escape = True
            continue
        if after_escape and ch in '0123456789abcdefABCDEF':
            out.append('" "')
        if ch in '"\\':
            out.append('\\')
        out.append(ch)
        after_escape = False
    out.append('"')
    return ''.join(out)

for arg in sys.argv[1:]:
    print(literal(arg) + '  // ' + arg)
