#!/usr/bin/python3
"""Writes the colour-map tables of render/ColorMaps.cpp: the 256 entries of each published map as
Debian's matplotlib carries them (viridis, magma, inferno, plasma and cividis as their authors
published them, turbo as Google published it, coolwarm as Moreland defined it), sRGB in 0..1.
Usage: write-colormap-tables.py OUTPUT"""
import sys

import numpy
from matplotlib import colormaps

# In the order of ColorMap after Gradient (render/RenderSettings.h).
MAPS = ["viridis", "magma", "inferno", "plasma", "cividis", "turbo", "coolwarm", "gray"]

lines = ["// Written by scripts/write-colormap-tables.py from matplotlib's tables; not edited by hand.",
         "const float colorMapTables[%d][256][3] = {" % len(MAPS)]
for name in MAPS:
    colors = colormaps[name](numpy.linspace(0.0, 1.0, 256))
    lines.append("    {  // " + name)
    for red, green, blue, _ in colors:
        lines.append("        {%.9ff, %.9ff, %.9ff}," % (red, green, blue))
    lines.append("    },")
lines.append("};")
with open(sys.argv[1], "w", encoding="ascii") as output:
    output.write("\n".join(lines) + "\n")
