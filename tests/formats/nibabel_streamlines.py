"""Writes what nibabel reads from tractography files, for the comparison test.

Usage: nibabel_streamlines.py datadir
           prints the folder of nibabel's own test files
       nibabel_streamlines.py OUT FILE...
           writes to OUT, for each FILE, "file NAME STREAMLINES", then per streamline a line
           "streamline POINTS" and one line "x y z" per point (RAS+ millimetres), then for every
           value array "values NAME" and the first component per point, one a line (an array per
           streamline gives each point of its streamline its value)
"""
import os
import sys
import warnings


def main():
    import nibabel
    if sys.argv[1:] == ["datadir"]:
        print(os.path.join(os.path.dirname(nibabel.__file__), "tests", "data"))
        return
    warnings.simplefilter("ignore")
    with open(sys.argv[1], "w") as out:
        for path in sys.argv[2:]:
            tractogram = nibabel.streamlines.load(path).tractogram
            streamlines = tractogram.streamlines
            out.write(f"file {os.path.basename(path)} {len(streamlines)}\n")
            for streamline in streamlines:
                out.write(f"streamline {len(streamline)}\n")
                for point in streamline:
                    out.write(" ".join(repr(float(c)) for c in point) + "\n")
            for name, values in tractogram.data_per_point.items():
                out.write(f"values {name}\n")
                for streamline in values:
                    for point in streamline:
                        out.write(repr(float(point[0])) + "\n")
            for name, values in tractogram.data_per_streamline.items():
                out.write(f"values {name}\n")
                for streamline, value in zip(streamlines, values):
                    for _ in streamline:
                        out.write(repr(float(value[0])) + "\n")


main()
