#!/usr/bin/python3
"""Compares two fax pages dot for dot as Pillow (through libtiff) decodes them. Prints what it
found; exits 1 when they differ."""
import sys

from PIL import Image, ImageChops

a, b = (Image.open(p).convert("1") for p in sys.argv[1:3])
if a.size != b.size:
    print("the pages differ in size: %dx%d and %dx%d" % (a.size + b.size))
    sys.exit(1)
box = ImageChops.difference(a, b).getbbox()
if box:
    print("the pages differ within the box %s" % (box,))
    sys.exit(1)
ink = a.size[0] * a.size[1] - sum(1 for p in a.getdata() if p)
print("identical: %dx%d dots, %d of them black" % (a.size + (ink,)))
