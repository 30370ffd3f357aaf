#!/usr/bin/env python3
"""Prints benchmark results from Google Benchmark JSON files as one table: every figure
beside the floor measured by the same binary (a benchmark whose name says floor, memcpy,
plain, bare or baseline) and the ratio figure / floor."""
import json
import re
import sys

FLOOR = re.compile(r"floor|memcpy|plain|bare|baseline", re.IGNORECASE)


def rows(path):
    with open(path) as f:
        data = json.load(f)
    results = [b for b in data.get("benchmarks", []) if b.get("run_type", "iteration") == "iteration"]
    floors = [b for b in results if FLOOR.search(b["name"])]
    for b in results:
        if b in floors:
            continue
        floor = pick_floor(b, floors)
        yield path.split("/")[-1].removesuffix(".json"), b, floor


def pick_floor(bench, floors):
    if not floors:
        return None
    # Prefer the floor with the same arguments ("/4000"), else the first.
    args = bench["name"].split("/")[1:]
    for f in floors:
        if f["name"].split("/")[1:] == args:
            return f
    return floors[0]


def fmt(b):
    counters = {k: v for k, v in b.items() if k not in STANDARD and isinstance(v, (int, float))}
    extra = " ".join(f"{k}={human(v)}" for k, v in sorted(counters.items()))
    return f"{b['real_time']:.4g} {b['time_unit']}", extra


def human(v):
    for unit, scale in (("G", 1e9), ("M", 1e6), ("k", 1e3)):
        if abs(v) >= scale:
            return f"{v / scale:.3g}{unit}"
    return f"{v:.3g}"


def seconds(b):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    return b["real_time"] * scale


STANDARD = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads",
            "iterations", "real_time", "cpu_time", "time_unit", "family_index",
            "per_family_instance_index", "aggregate_name", "aggregate_unit"}


def main(paths):
    print(f"{'binary':<20} {'benchmark':<48} {'time':>14} {'floor':>14} {'ratio':>7}  counters")
    for path in paths:
        try:
            for binary, b, floor in rows(path):
                time, extra = fmt(b)
                floor_text, ratio = "", ""
                if floor:
                    floor_text = fmt(floor)[0]
                    if seconds(floor) > 0:
                        ratio = f"{seconds(b) / seconds(floor):.2f}"
                print(f"{binary:<20} {b['name'][:48]:<48} {time:>14} {floor_text:>14} {ratio:>7}  {extra}")
        except (OSError, ValueError, KeyError) as error:
            print(f"{path}: {error}")


if __name__ == "__main__":
    main(sys.argv[1:])
