#!/usr/bin/env python3
"""Prints benchmark results from Google Benchmark JSON files as one table: every figure
beside the floor measured by the same binary and the ratio figure / floor, and beside its goal
where it has one. A benchmark's label holds items separated by ";": "floor: NAME" names its
floor (without one, a floor benchmark - its name says floor, memcpy, plain, bare or baseline -
with the same arguments is taken, if there is one); "goal: 50 ms" is the most its time may be,
and "goal NAME: 100" the most its counter NAME may be."""
import json
import re
import sys

FLOOR = re.compile(r"floor|memcpy|plain|bare|baseline", re.IGNORECASE)


def rows(path):
    with open(path) as f:
        data = json.load(f)
    results = [b for b in data.get("benchmarks", []) if b.get("run_type", "iteration") == "iteration"]
    by_name = {b["name"]: b for b in results}
    named = {named_floor(b) for b in results} - {None}
    floors = [b for b in results if FLOOR.search(b["name"]) or b["name"] in named]
    for b in results:
        if b in floors:
            continue
        floor = by_name.get(named_floor(b)) or same_arguments_floor(b, floors)
        yield path.split("/")[-1].removesuffix(".json"), b, floor


def label_items(bench):
    items = {}
    for part in bench.get("label", "").split(";"):
        key, colon, value = part.partition(":")
        if colon:
            items[key.strip()] = value.strip()
    return items


def named_floor(bench):
    return label_items(bench).get("floor")


SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def goals(bench):
    """The goals of a benchmark as (what, figure, most) triples, the figure in the goal's unit."""
    out = []
    for key, value in label_items(bench).items():
        words = key.split()
        if not words or words[0] != "goal":
            continue
        number, _, unit = value.partition(" ")
        try:
            most = float(number)
        except ValueError:
            continue
        if len(words) == 1:
            unit = unit.strip() or bench["time_unit"]
            figure = seconds(bench) / SCALE.get(unit, 1.0)
            out.append(("time", figure, most, unit))
        elif words[1] in bench:
            out.append((words[1], float(bench[words[1]]), most, unit.strip()))
    return out


def goal_text(bench):
    texts = []
    for what, figure, most, unit in goals(bench):
        verdict = "met" if figure <= most else "MISSED"
        name = "" if what == "time" else what + " "
        texts.append(f"{name}<= {most:g}{(' ' + unit) if unit else ''} {verdict}")
    return "; ".join(texts)


def same_arguments_floor(bench, floors):
    args = bench["name"].split("/")[1:]
    for f in floors:
        if args and f["name"].split("/")[1:] == args:
            return f
    return None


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
    return b["real_time"] * SCALE[b["time_unit"]]


STANDARD = {"name", "label", "run_name", "run_type", "repetitions", "repetition_index", "threads",
            "iterations", "real_time", "cpu_time", "time_unit", "family_index",
            "per_family_instance_index", "aggregate_name", "aggregate_unit"}


def main(paths):
    print(f"{'binary':<20} {'benchmark':<48} {'time':>14} {'floor':>14} {'ratio':>7}  "
          f"{'goal':<24} counters")
    for path in paths:
        try:
            for binary, b, floor in rows(path):
                if b.get("error_occurred"):
                    print(f"{binary:<20} {b['name'][:48]:<48} failed: {b.get('error_message', '')}")
                    continue
                time, extra = fmt(b)
                floor_text, ratio = "", ""
                if floor:
                    floor_text = fmt(floor)[0]
                    if seconds(floor) > 0:
                        ratio = f"{seconds(b) / seconds(floor):.2f}"
                print(f"{binary:<20} {b['name'][:48]:<48} {time:>14} {floor_text:>14} {ratio:>7}  "
                      f"{goal_text(b):<24} {extra}")
        except (OSError, ValueError, KeyError) as error:
            print(f"{path}: {error}")


if __name__ == "__main__":
    main(sys.argv[1:])
