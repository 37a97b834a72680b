#!/usr/bin/env python3
"""Writes polylines as VTK XML PolyData in every encoding VTK offers, for the reader tests.

Usage: write_vtp.py POLYLINES_FILE OUTPUT_FOLDER
POLYLINES_FILE holds one polyline a line: "x y z value" for each of its vertices. Each vertex
becomes a point of its own; the values become the point data array "temperature" (the active
scalars) and their negatives the array "cold". One vertex cell is added, which the reader skips.
The files are named <mode>-<compressor>-<header>.vtp.
"""
import os
import sys

from vtkmodules.vtkCommonCore import vtkDoubleArray, vtkFloatArray, vtkPoints
from vtkmodules.vtkCommonDataModel import vtkCellArray, vtkPolyData
from vtkmodules.vtkIOXML import vtkXMLPolyDataWriter


def polydata(lines):
    points = vtkPoints()
    points.SetDataTypeToDouble()
    temperature = vtkFloatArray()
    temperature.SetName("temperature")
    cold = vtkDoubleArray()
    cold.SetName("cold")
    cells = vtkCellArray()
    for line in lines:
        numbers = [float(n) for n in line.split()]
        cells.InsertNextCell(len(numbers) // 4)
        for i in range(0, len(numbers), 4):
            cells.InsertCellPoint(points.InsertNextPoint(numbers[i:i + 3]))
            temperature.InsertNextValue(numbers[i + 3])
            cold.InsertNextValue(-numbers[i + 3])
    verts = vtkCellArray()
    verts.InsertNextCell(1)
    verts.InsertCellPoint(0)
    data = vtkPolyData()
    data.SetPoints(points)
    data.SetLines(cells)
    data.SetVerts(verts)
    data.GetPointData().AddArray(cold)
    data.GetPointData().SetScalars(temperature)
    return data


def main():
    with open(sys.argv[1]) as source:
        lines = [line for line in source if line.strip()]
    data = polydata(lines)
    modes = {"ascii": lambda w: w.SetDataModeToAscii(),
             "binary": lambda w: w.SetDataModeToBinary(),
             "appended": lambda w: (w.SetDataModeToAppended(), w.EncodeAppendedDataOff()),
             "appended64": lambda w: (w.SetDataModeToAppended(), w.EncodeAppendedDataOn())}
    for mode, setMode in modes.items():
        for compressor in ("none", "zlib"):
            for header in ("UInt32", "UInt64"):
                writer = vtkXMLPolyDataWriter()
                writer.SetInputData(data)
                setMode(writer)
                if compressor == "zlib":
                    writer.SetCompressorTypeToZLib()
                    writer.SetBlockSize(64)  # several blocks even for a small file
                else:
                    writer.SetCompressorTypeToNone()
                if header == "UInt64":
                    writer.SetHeaderTypeToUInt64()
                else:
                    writer.SetHeaderTypeToUInt32()
                writer.SetFileName(os.path.join(sys.argv[2], f"{mode}-{compressor}-{header}.vtp"))
                if writer.Write() != 1:
                    sys.exit(f"vtkXMLPolyDataWriter failed for {mode} {compressor} {header}")


main()
