#!/usr/bin/env python3
"""Measures the built-in rules on declare tables of known malware and known
benign programs: for each rule, on how many tables of each set it fires. It
prints the rules guide's table of built-in rules (docs/rules.md) with those
counts, and with --detail the benign tables each rule claiming an ATT&CK
technique fires on, with the declares that made it fire.

  scripts/measure-rules.py [--tool PATH] [--malware FILE.jsonl] [--benign DIR] [--detail]

The matching is the programs' own: the tables go through brasq-rules-on-tables
(built with the tests, `cmake --build DIR --target brasq-rules-on-tables`),
which matches the built-in rules compiled into it. The malware set is a JSON
Lines file, one project a line with "project", "source" and "declares"
([{"function", "library"}, ...]); the benign set a folder of TSV tables
(a header line, then "function<TAB>library" a declare).
"""
import argparse
import json
import pathlib
import re
import subprocess
import sys
import tempfile

import yaml

ROOT = pathlib.Path(__file__).resolve().parent.parent
DATA = ROOT.parent / "shared" / "data"
ID = re.compile(r"\[([^\]]+)\]\s*$")


def ids(entries):
    """The ids in brackets that end each entry ("Tactic::Technique [T1234]" -> "T1234")."""
    return [match.group(1) if (match := ID.search(entry)) else entry for entry in entries or []]


def rule_meta(folder):
    """name -> (namespace, ATT&CK ids, MBC ids, file name) of each rule file."""
    rules = {}
    for path in sorted(folder.glob("*.yml")):
        meta = yaml.safe_load(path.read_text(encoding="utf-8"))["rule"]["meta"]
        rules[meta["name"]] = (meta.get("namespace", ""), ids(meta.get("att&ck")), ids(meta.get("mbc")), path.name)
    return rules


def write_table(path, declares):
    lines = ["function\tlibrary"] + [f"{d['function']}\t{d['library']}" for d in declares]
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")


def firings(tool, tables):
    """(table stem, rule, declares text) for every rule that fires on each table."""
    if not tables:
        return []
    run = subprocess.run([str(tool), *map(str, tables)], capture_output=True, text=True, check=True, timeout=600)
    found = []
    for line in run.stdout.splitlines()[2:]:
        cells = [cell.strip() for cell in line.strip().strip("|").split(" | ")]
        if len(cells) == 3:
            found.append(tuple(cells))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", type=pathlib.Path,
                        default=ROOT / "build" / "native" / "tests" / "capabilities" / "brasq-rules-on-tables")
    parser.add_argument("--malware", type=pathlib.Path, default=DATA / "vb6-malware-declares" / "projects.jsonl")
    parser.add_argument("--benign", type=pathlib.Path, default=DATA / "benign-declares")
    parser.add_argument("--detail", action="store_true",
                        help="list the benign tables each ATT&CK-claiming rule fires on")
    args = parser.parse_args()
    if not args.tool.is_file():
        sys.exit(f"{args.tool}: not built (cmake --build DIR --target brasq-rules-on-tables)")
    meta = rule_meta(ROOT / "rules")

    projects = [json.loads(line) for line in args.malware.read_text(encoding="utf-8").splitlines() if line.strip()]
    benign = sorted(args.benign.glob("*.tsv"))
    with tempfile.TemporaryDirectory() as folder:
        tables = []
        for index, project in enumerate(projects):
            tables.append(pathlib.Path(folder) / f"m{index:04}.tsv")
            write_table(tables[-1], project["declares"])
        malware_fired = firings(args.tool, tables)
    benign_fired = firings(args.tool, benign)

    def tables_per_rule(found):
        per_rule = {}
        for table, rule, _ in found:
            per_rule.setdefault(rule, set()).add(table)
        return per_rule

    on_malware, on_benign = tables_per_rule(malware_fired), tables_per_rule(benign_fired)
    unknown = (set(on_malware) | set(on_benign)) - set(meta)
    if unknown:
        sys.exit(f"the tool fired rules that rules/ does not hold (rebuild it): {sorted(unknown)}")

    print(f"| Namespace | Rule | ATT&CK | MBC | Malware (of {len(projects)}) | Benign (of {len(benign)}) | File |")
    print("|---|---|---|---|---|---|---|")
    for name, (space, attack, mbc, file) in sorted(meta.items(), key=lambda item: (item[1][0], item[0])):
        print(f"| {space} | {name} | {', '.join(attack) or '–'} | {', '.join(mbc) or '–'} | "
              f"{len(on_malware.get(name, ()))} | {len(on_benign.get(name, ()))} | [{file}](../rules/{file}) |")
    silent = [name for name in meta if name not in on_malware]
    print(f"\n{len(meta)} rules; {len(meta) - len(silent)} fire on a malware table, "
          f"{len(on_benign)} on a benign table.", file=sys.stderr)
    if args.detail:
        print("\nATT&CK-claiming rules on benign tables:")
        for table, rule, declares in sorted(benign_fired):
            if meta[rule][1]:
                print(f"- {table}: {rule} ({', '.join(meta[rule][1])}): {declares}")


if __name__ == "__main__":
    main()
