#!/usr/bin/env python3
"""Checks that an HDF5 export holds exactly the values of the CSV export of the same log.

Usage: compare_hdf5_csv.py <file.h5> <file.csv>; prints the number of values compared and
exits non-zero on the first difference.
"""
import csv
import sys

import h5py


def instant(seconds):
    return round(seconds * 1e6)


def main(h5_path, csv_path):
    with open(csv_path, newline="") as f:
        rows = list(csv.reader(f))
    header, body = rows[0], rows[1:]
    # One row per instant: times that round to the same microsecond (streams at different
    # rates reach one instant with different rounding).
    rows_by_time = {instant(float(r[0])): r for r in body}
    compared = 0
    with h5py.File(h5_path, "r") as h5:
        for device_name, device in h5.items():
            route = device.attrs["route"]
            route = route.decode() if isinstance(route, bytes) else route
            for stream in device.values():
                stream_name = stream.attrs["name"]
                stream_name = stream_name.decode() if isinstance(stream_name, bytes) else stream_name
                times = stream["time"][()]
                for name, dataset in stream.items():
                    if name == "time":
                        continue
                    units = dataset.attrs.get("units", b"")
                    units = units.decode() if isinstance(units, bytes) else units
                    label = f"{route}:{stream_name}:{name}" + (f" ({units})" if units else "")
                    if label not in header:
                        print(f"no CSV column {label!r}", file=sys.stderr)
                        return 1
                    column = header.index(label)
                    # CSV cells print each value round-trip for its own type: read them back
                    # as that type (a 32-bit float column as float32).
                    as_type = dataset.dtype.type
                    for t, v in zip(times, dataset[()]):
                        cell = rows_by_time[instant(float(t))][column]
                        if as_type(float(cell)) != v:
                            print(f"{label} at {t}: csv {cell} hdf5 {v}", file=sys.stderr)
                            return 1
                        compared += 1
    print(compared)
    return 0 if compared else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
