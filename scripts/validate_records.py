#!/usr/bin/env python3
"""Checks jsonl records of brasquellotherin-cli against docs/record.schema.json.

Usage: validate_records.py [--schema FILE] PATH...

Each PATH is a jsonl file (`-`: standard input) or a folder, whose *.jsonl
files are read, in name order. Every line must be one JSON object, in UTF-8,
without a repeated key, that the schema (JSON Schema 2020-12, checked with
Debian's python3-jsonschema) accepts. Each fault is printed as
`FILE:LINE: what is wrong`; the exit status is 0 when every record is valid,
1 when one is not, and 2 when the schema or a file cannot be read.
"""
import argparse
import hashlib
import json
import os
import sys

import jsonschema

DEFAULT_SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "docs", "record.schema.json")


def object_without_repeats(pairs):
    keys = [key for key, _ in pairs]
    for key in keys:
        if keys.count(key) > 1:
            raise ValueError(f"the key {key!r} is repeated")
    return dict(pairs)


def faults(line, validator):
    """What is wrong with one line, as sentences; none when it is a valid record."""
    try:
        record = json.loads(line.decode("utf-8"), object_pairs_hook=object_without_repeats)
    except UnicodeDecodeError as error:
        return [f"not UTF-8: {error}"]
    except ValueError as error:
        return [f"not one JSON object: {error}"]
    found = []
    for error in sorted(validator.iter_errors(record), key=lambda e: list(e.absolute_path)):
        where = "/".join(str(part) for part in error.absolute_path)
        found.append(f"{where or 'the record'}: {error.message}")
    return found


def files_of(path):
    if path != "-" and os.path.isdir(path):
        return [os.path.join(path, name) for name in sorted(os.listdir(path)) if name.endswith(".jsonl")]
    return [path]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--schema", default=DEFAULT_SCHEMA, help="the schema (default: docs/record.schema.json)")
    parser.add_argument("paths", nargs="+", metavar="PATH", help="a jsonl file, - for standard input, or a folder")
    args = parser.parse_args()
    try:
        with open(args.schema, encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
    except (OSError, ValueError, jsonschema.SchemaError) as error:
        print(f"validate_records.py: {args.schema}: {error}", file=sys.stderr)
        return 2
    validator = jsonschema.Draft202012Validator(schema)

    # Test suites write the same records many times over: each distinct line is checked once.
    checked = {}
    invalid = 0
    for path in args.paths:
        for name in files_of(path):
            try:
                lines = sys.stdin.buffer.read().split(b"\n") if name == "-" else open(name, "rb").read().split(b"\n")
            except OSError as error:
                print(f"validate_records.py: {name}: {error.strerror}", file=sys.stderr)
                return 2
            if lines[-1] == b"":
                lines.pop()  # the newline that ends the last record
            for number, line in enumerate(lines, 1):
                key = hashlib.blake2b(line, digest_size=16).digest()
                found = checked.get(key)
                if found is None:
                    found = checked[key] = faults(line, validator)
                for fault in found:
                    print(f"{name}:{number}: {fault}")
                invalid += bool(found)
    return 1 if invalid else 0


if __name__ == "__main__":
    sys.exit(main())
