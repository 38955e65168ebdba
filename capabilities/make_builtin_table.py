#!/usr/bin/env python3
"""Turns the rule files of a folder (rules/*.yml) into the C++ table of the
built-in rules (capabilities/builtin_rules.h), so that the programs carry them
without reading YAML at run time.

Usage: make_builtin_table.py RULES_FOLDER OUTPUT.cpp

It follows the rule file format of capabilities/rule_reader.cpp and stops, with
FILE:LINE, at anything it does not know; the tests read the same files with the
reader and check that both give the same rules.
"""
import pathlib
import re
import sys

import yaml

LISTS = {"att&ck": "attack", "mbc": "mbc", "references": "references"}
TEXTS = {"name", "namespace", "description"}
IGNORED = {"authors", "examples"}
BRANCHES = {"and": "And", "or": "Or", "not": "Not", "optional": "Optional"}
LEAVES = {"api": "Api", "library": "Library", "match": "Match", "component": "Component"}
AT_LEAST = re.compile(r"([0-9]{1,6}) or more")


class RuleFault(Exception):
    def __init__(self, node, what):
        super().__init__(f"{node.start_mark.line + 1}: {what}")


def line_of(node):
    return node.start_mark.line + 1


def text(node, what):
    if not isinstance(node, yaml.ScalarNode) or node.tag == "tag:yaml.org,2002:null":
        raise RuleFault(node, f"{what} is not text")
    return node.value


def mapping(node, what):
    if not isinstance(node, yaml.MappingNode):
        raise RuleFault(node, f"{what} is not a mapping")
    seen = set()
    for key, value in node.value:
        name = text(key, "a key")
        if name in seen:
            raise RuleFault(key, f"'{name}' is given twice")
        seen.add(name)
        yield key, name, value


def texts(node, what):
    if isinstance(node, yaml.ScalarNode) and node.tag == "tag:yaml.org,2002:null":
        return []
    if not isinstance(node, yaml.SequenceNode):
        raise RuleFault(node, f"{what} is not a list")
    return [text(item, f"an entry of {what}") for item in node.value]


def tree(node, out):
    """Appends the node and its children to `out` in preorder."""
    entries = list(mapping(node, "a node"))
    if len(entries) != 1:
        raise RuleFault(node, "a node is a mapping of one key")
    key, name, value = entries[0]
    if name in LEAVES:
        out.append((LEAVES[name], 0, 0, text(value, f"'{name}'"), line_of(node)))
        return
    at_least = AT_LEAST.fullmatch(name)
    if name in BRANCHES:
        kind, count = BRANCHES[name], 0
    elif at_least:
        kind, count = "AtLeast", int(at_least.group(1))
    else:
        raise RuleFault(key, f"unknown node '{name}'")
    if not isinstance(value, yaml.SequenceNode):
        raise RuleFault(value, f"'{name}' is not a list of nodes")
    out.append((kind, count, len(value.value), "", line_of(node)))
    for child in value.value:
        tree(child, out)


def read_rule(path):
    with open(path, encoding="utf-8") as stream:
        document = yaml.compose(stream)
    if document is None:
        raise SystemExit(f"{path}: holds no rule")
    rule = {"attack": [], "mbc": [], "references": [], "namespace": "", "description": ""}
    top = list(mapping(document, "a rule file"))
    if len(top) != 1 or top[0][1] != "rule":
        raise RuleFault(document, "a rule file holds 'rule:' alone")
    key, _, body = top[0]
    rule["line"] = line_of(key)
    parts = dict((name, value) for _, name, value in mapping(body, "'rule'"))
    if set(parts) != {"meta", "features"}:
        raise RuleFault(body, "'rule' holds 'meta' and 'features'")
    for key, name, value in mapping(parts["meta"], "'meta'"):
        if name in TEXTS:
            rule[name] = text(value, f"'{name}'")
        elif name in LISTS:
            rule[LISTS[name]] = texts(value, f"'{name}'")
        elif name not in IGNORED:
            raise RuleFault(key, f"unknown meta key '{name}'")
    features = parts["features"]
    if not isinstance(features, yaml.SequenceNode) or len(features.value) != 1:
        raise RuleFault(features, "features holds exactly one node")
    rule["nodes"] = []
    tree(features.value[0], rule["nodes"])
    return rule


def literal(value):
    """A C++ string literal of the UTF-8 bytes of `value`."""
    out = []
    for byte in value.encode("utf-8"):
        char = chr(byte)
        if char in '"\\?':
            out.append("\\" + char)
        elif 0x20 <= byte < 0x7F:
            out.append(char)
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'


def views(name, values, out):
    if not values:
        return "{}"
    out.append(f"constexpr std::string_view {name}[] = {{{', '.join(literal(v) for v in values)}}};")
    return name


def main():
    folder, output = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    lines = [
        "// Made by capabilities/make_builtin_table.py from rules/*.yml: edit those.",
        '#include "capabilities/builtin_rules.h"',
        "",
        "namespace brasq::capabilities {",
        "namespace {",
        "",
        "using enum NodeKind;",
        "",
    ]
    entries = []
    for index, path in enumerate(sorted(folder.glob("*.yml"))):
        file = f"rules/{path.name}"
        try:
            rule = read_rule(path)
        except RuleFault as fault:
            raise SystemExit(f"{path}:{fault}")
        except yaml.YAMLError as error:
            raise SystemExit(f"{path}: {error}")
        if "name" not in rule:
            raise SystemExit(f"{path}:{rule['line']}: rule has no name")
        attack = views(f"kAttack{index}", rule["attack"], lines)
        mbc = views(f"kMbc{index}", rule["mbc"], lines)
        references = views(f"kReferences{index}", rule["references"], lines)
        nodes = ", ".join(f"{{{kind}, {count}, {children}, {literal(value)}, {line}}}"
                          for kind, count, children, value, line in rule["nodes"])
        lines.append(f"constexpr BuiltinNode kNodes{index}[] = {{{nodes}}};")
        lines.append("")
        entries.append(f"    {{{literal(file)}, {rule['line']}, {literal(rule['name'])}, {literal(rule['namespace'])},\n"
                       f"     {literal(rule['description'])},\n"
                       f"     {attack}, {mbc}, {references}, kNodes{index}}},")
    lines.append("constexpr BuiltinRule kRules[] = {")
    lines.extend(entries)
    lines += ["};", "", "}  // namespace", "",
              "std::span<const BuiltinRule> BuiltinRuleTable() { return kRules; }", "",
              "}  // namespace brasq::capabilities", ""]
    text_out = "\n".join(lines)
    # Unchanged output keeps its time, so that nothing depending on it rebuilds.
    if not output.exists() or output.read_text(encoding="utf-8") != text_out:
        output.write_text(text_out, encoding="utf-8")


if __name__ == "__main__":
    main()
