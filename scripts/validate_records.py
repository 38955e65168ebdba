#!/usr/bin/env python3
"""Checks jsonl records of brasquellotherin-cli against docs/record.schema.json, from a checkout.

Usage: validate_records.py [--schema FILE] PATH...

The validator the packages install (python/brasquellotherin/validate.py, whose docstring says what it
checks and prints), run here with the tree's schema.
"""
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir)
# The validator's own folder, not the package's parent: importing the package would need its
# compiled module, which a checkout does not have.
sys.path.insert(0, os.path.join(ROOT, "python", "brasquellotherin"))
import validate  # noqa: E402

if __name__ == "__main__":
    sys.exit(validate.main(schema=os.path.normpath(os.path.join(ROOT, "docs", "record.schema.json"))))
