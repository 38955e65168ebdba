#!/usr/bin/python3
"""Checks jsonl records of brasquellotherin-cli against their schema, record.schema.json.

    brasquellotherin-validate [--schema FILE] PATH...
    python3 -m brasquellotherin.validate [--schema FILE] PATH...

Each PATH is a jsonl file (`-`: standard input) or a folder, whose *.jsonl files are read, in name
order. Every line must be one JSON object, in UTF-8, without a repeated key, that the schema (JSON
Schema 2020-12) accepts, its keys in the order the schema lists them under `properties`. Each fault is printed on standard output as `FILE:LINE: what is wrong`,
and one line on standard error sums up the run, `N records in N files: all valid` or
`...: N invalid`. The exit status is 0 when every record is valid, 1 when one is not, and 2 when the
schema or a file cannot be read or the Python module jsonschema is missing.

This one file serves every way the validator is installed: the wheel's module, the Debian
package's command (with the schema beside it), and scripts/validate_records.py of a checkout. So it
imports nothing of the package it sits in.
"""

import argparse
import contextlib
import hashlib
import json
import os
import sys

SCHEMA_NAME = "record.schema.json"
# Test suites write the same records many times over: each distinct line is checked once, as long
# as the memory of lines seen stays below this many; past it, it starts again.
REMEMBERED_LINES = 100_000


def default_schema():
    """The schema installed beside this file (the wheel's package, the Debian package's data)."""
    return os.path.join(os.path.dirname(os.path.realpath(__file__)), SCHEMA_NAME)


def object_without_repeats(pairs):
    keys = [key for key, _ in pairs]
    for key in keys:
        if keys.count(key) > 1:
            raise ValueError(f"the key {key!r} is repeated")
    return dict(pairs)


def out_of_order(record, schema):
    """The first key of `record` that comes before one the schema lists ahead of it, as a sentence."""
    listed = list(schema.get("properties", {}))
    places = [listed.index(key) for key in record if key in listed]
    for before, after in zip(places, places[1:]):
        if after < before:
            return [f"the record: '{listed[after]}' comes after '{listed[before]}'"]
    return []


def faults(line, validator):
    """What is wrong with one line, as sentences; none when it is a valid record."""
    try:
        record = json.loads(line.decode("utf-8"), object_pairs_hook=object_without_repeats)
    except UnicodeDecodeError as error:
        return [f"not UTF-8: {error}"]
    except ValueError as error:
        return [f"not one JSON object: {error}"]
    found = []
    for error in sorted(validator.iter_errors(record), key=where_in_record):
        where = "/".join(str(part) for part in error.absolute_path)
        found.append(f"{where or 'the record'}: {error.message}")
    return found + (out_of_order(record, validator.schema) if isinstance(record, dict) else [])


def where_in_record(error):
    """A sort key of where a fault lies: array indexes in number order, before names."""
    return [(0, part, "") if isinstance(part, int) else (1, 0, str(part)) for part in error.absolute_path]


def files_of(path):
    if path != "-" and os.path.isdir(path):
        return [os.path.join(path, name) for name in sorted(os.listdir(path)) if name.endswith(".jsonl")]
    return [path]


def lines_of(stream):
    """The lines of a binary stream without their line ends, read one at a time."""
    for line in stream:
        yield line[:-1] if line.endswith(b"\n") else line


def counted(number, noun):
    return f"{number} {noun}{'' if number == 1 else 's'}"


def main(argv=None, schema=None):
    """Runs the validator on the arguments argv (default: the command line's); schema replaces the
    default of --schema. Returns the exit status."""
    parser = argparse.ArgumentParser(
        description="Checks jsonl records of brasquellotherin-cli against their schema (JSON Schema 2020-12): each "
                    "fault as FILE:LINE: what is wrong on standard output, a line that sums up on standard error. "
                    "Exit status 0: every record valid; 1: a record is not; 2: the schema or a file cannot be read.")
    parser.add_argument("--schema", default=schema,
                        help=f"the schema (default: {schema or f'the {SCHEMA_NAME} installed beside the validator'})")
    parser.add_argument("paths", nargs="+", metavar="PATH",
                        help="a jsonl file, - for standard input, or a folder (its *.jsonl files)")
    args = parser.parse_args(argv)
    schema_path = args.schema or default_schema()
    prog = parser.prog

    # Imported once the arguments are read, so that --help works without it.
    try:
        import jsonschema
    except ImportError:
        print(f"{prog}: the Python module jsonschema is missing: install Debian's python3-jsonschema (a virtual "
              "environment sees it when made with python3 -m venv --system-site-packages), or pip install jsonschema",
              file=sys.stderr)
        return 2
    try:
        with open(schema_path, encoding="utf-8") as f:
            schema_document = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema_document)
    except (OSError, ValueError, jsonschema.SchemaError) as error:
        print(f"{prog}: {schema_path}: {getattr(error, 'strerror', None) or error}", file=sys.stderr)
        return 2
    validator = jsonschema.Draft202012Validator(schema_document)

    checked = {}
    records = invalid = files = 0
    unreadable = False
    for path in args.paths:
        try:
            names = files_of(path)
        except OSError as error:
            print(f"{prog}: {path}: {error.strerror or error}", file=sys.stderr)
            unreadable = True
            continue
        for name in names:
            try:
                with contextlib.nullcontext(sys.stdin.buffer) if name == "-" else open(name, "rb") as stream:
                    for number, line in enumerate(lines_of(stream), 1):
                        key = hashlib.blake2b(line, digest_size=16).digest()
                        found = checked.get(key)
                        if found is None:
                            if len(checked) >= REMEMBERED_LINES:
                                checked.clear()
                            found = checked[key] = faults(line, validator)
                        for fault in found:
                            print(f"{name}:{number}: {fault}")
                        records += 1
                        invalid += bool(found)
                files += 1
            except OSError as error:
                print(f"{prog}: {name}: {error.strerror or error}", file=sys.stderr)
                unreadable = True
    sys.stdout.flush()
    verdict = f"{invalid} invalid" if invalid else "all valid"
    unread = ", a file could not be read" if unreadable else ""
    print(f"{prog}: {counted(records, 'record')} in {counted(files, 'file')}: {verdict}{unread}", file=sys.stderr)
    return 2 if unreadable else 1 if invalid else 0


if __name__ == "__main__":
    sys.exit(main())
