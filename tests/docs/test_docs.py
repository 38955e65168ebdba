"""The docs as a reader meets them: every relative link in README.md and docs/*.md leads to a file of the tree (and a
#fragment to a heading of that file, as GitHub names headings), the README stays short with the set-up commands first,
and its table of reason codes names exactly the codes the analysis gives.

    python3 -m pytest tests/docs
"""

import re
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
README = ROOT / "README.md"
PAGES = [README, *sorted((ROOT / "docs").glob("*.md"))]

FENCE = re.compile(r"^\s*(```|~~~)")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
# An inline link or image, [text](target) or ![text](target "title"); the text may hold one level of brackets.
LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$")


def prose_lines(page):
    """The page's lines outside fenced code blocks, with their numbers."""
    in_fence = False
    for number, line in enumerate(page.read_text(encoding="utf-8").splitlines(), 1):
        if FENCE.match(line):
            in_fence = not in_fence
        elif not in_fence:
            yield number, line


def anchor(heading):
    """The anchor GitHub gives a heading: its text as shown, lower case, without punctuation, spaces as hyphens."""
    text = CODE_SPAN.sub(lambda m: m.group(2), heading)
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"[^\w\- ]", "", text.lower())
    return text.replace(" ", "-")


def anchors(page):
    seen = {}
    found = set()
    for _, line in prose_lines(page):
        match = HEADING.match(line)
        if not match:
            continue
        base = anchor(match.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    return found


def relative_links(page):
    for number, line in prose_lines(page):
        for match in LINK.finditer(CODE_SPAN.sub("", line)):
            target = match.group(1)
            if not target or re.match(r"[a-z][a-z0-9+.-]*:", target, re.IGNORECASE):
                continue  # a web address, mailto: and the like
            yield number, target


@pytest.mark.parametrize("page", PAGES, ids=lambda page: str(page.relative_to(ROOT)))
def test_every_relative_link_leads_to_a_file_and_heading_that_exist(page):
    broken = []
    for number, target in relative_links(page):
        path, _, fragment = target.partition("#")
        file = (page.parent / path).resolve() if path else page
        where = f"{page.relative_to(ROOT)}:{number}: {target}"
        if not file.is_relative_to(ROOT) or not file.exists():
            broken.append(f"{where}: no such file")
        elif fragment and file.suffix == ".md" and fragment not in anchors(file):
            broken.append(f"{where}: no heading '{fragment}' in {file.relative_to(ROOT)}")
    assert not broken, "\n".join(broken)


def test_the_checks_see_the_links_they_check():
    # So that a change to the link pattern cannot quietly let every link through.
    targets = {target for _, target in relative_links(README)}
    assert {"docs/command-line.md", "docs/window.png", "LICENSE"} <= targets
    assert "why-a-file-was-refused" in anchors(README)
    assert anchor("The `--format` option, [here](x.md) (again)!") == "the---format-option-here-again"


def test_the_readme_is_at_most_20_kb():
    assert README.stat().st_size <= 20_000


def test_the_readme_starts_with_the_two_set_up_commands():
    commands = []
    in_fence = False
    for line in README.read_text(encoding="utf-8").splitlines():
        if FENCE.match(line):
            if in_fence:
                break
            in_fence = True
        elif in_fence and line.strip():
            commands.append(line.split("#")[0].split())
    assert commands[:2] == [["bash", "scripts/run-sample.sh"], ["bash", "scripts/test-all.sh"]]
    assert (ROOT / "scripts" / "run-sample.sh").is_file() and (ROOT / "scripts" / "test-all.sh").is_file()


def test_the_readme_lists_every_reason_code_and_no_other():
    given = set(re.findall(r'case ReasonCode::\w+: return "([a-z0-9-]+)";',
                           (ROOT / "analysis" / "load_result.cpp").read_text(encoding="utf-8")))
    assert len(given) > 20, "the names of the codes were not found in analysis/load_result.cpp"
    listed = [match.group(1) for _, line in prose_lines(README)
              if (match := re.match(r"\| `([a-z0-9-]+)` \| (?:rejected|error) \|", line))]
    assert len(listed) == len(set(listed)), "a code is listed twice"
    assert set(listed) == given, (f"codes not in the README: {sorted(given - set(listed))}; "
                                  f"listed but no code: {sorted(set(listed) - given)}")


# The folders and files at the top of the tree: a code span that starts with one names a file of the tree.
TOP = sorted(entry.name for entry in ROOT.iterdir()
             if not entry.name.startswith(".") and entry.name != "build")
REPO_PATH = re.compile(r"^(?:" + "|".join(re.escape(name) for name in TOP) + r")(?:/[\w.*/\-]*)?$")


def repository_paths(page):
    """The code spans of a page's prose (and of its fenced blocks' diagrams) that name a path of the tree, each with
    its line: `cli/arguments.h`, `ui/form1.h/.cpp` (both files), `rules/*.yml` (a pattern that must match)."""
    for number, line in prose_lines(page):
        for match in CODE_SPAN.finditer(line):
            text = match.group(2).strip()
            if REPO_PATH.match(text):
                yield number, text


def missing(text):
    """The files that a path of the docs names and the tree does not hold: none when all exist. A word in capitals
    below the top folder stands for any name (`rules/NAME.yml`)."""
    first, _, other = text.partition("/.")
    names = [first] if not other else [first, first[:first.rfind(".")] + "." + other]
    gone = []
    for name in names:
        top, slash, rest = name.partition("/")
        pattern = top + slash + re.sub(r"\b[A-Z]{3,}\b", "*", rest)
        if "*" in pattern:
            if not any(ROOT.glob(pattern)):
                gone.append(name)
        elif not (ROOT / name).exists():
            gone.append(name)
    return gone


@pytest.mark.parametrize("page", [README, *sorted((ROOT / "docs").glob("*.md"))],
                         ids=lambda page: str(page.relative_to(ROOT)))
def test_every_path_the_docs_name_exists(page):
    gone = [f"{page.relative_to(ROOT)}:{number}: `{text}`: no {', '.join(missing(text))}"
            for number, text in repository_paths(page) if missing(text)]
    assert not gone, "\n".join(gone)


def test_the_path_check_sees_the_paths_it_checks():
    # So that a change to the pattern cannot quietly let every path through.
    named = {text for _, text in repository_paths(ROOT / "docs" / "architecture.md")}
    assert {"scan/scanner.h", "record/record_format.h", "cli/arguments.cpp"} <= named
    assert missing("cli/record_maker.h") == ["cli/record_maker.h"]
    assert missing("ui/form1.h/.cpp") == []
    assert missing("ui/form1.h/.cc") == ["ui/form1.cc"]
    assert missing("rules/*.yml") == [] and missing("rules/*.yaml") == ["rules/*.yaml"]
    assert missing("rules/NAME.yml") == [] and missing("rules/NAME.yaml") == ["rules/NAME.yaml"]


# The rules guide's table of built-in rules, a row a file of rules/: its namespace, name, ids and file as the file
# says them (the counts are measured, not read from the files).
RULE_ROW = re.compile(r"^\| ([^|]+) \| ([^|]+) \| ([^|]+) \| ([^|]+) \| (\d+) \| (\d+) \| \[([\w.-]+)\]\(\.\./rules/([\w.-]+)\) \|$")
ENTRY_ID = re.compile(r" \[([A-Z][0-9]{4}(?:\.(?:[0-9]{3}|m[0-9]{2}))?)\]$")


def rule_rows():
    rows = {}
    for _, line in prose_lines(ROOT / "docs" / "rules.md"):
        if match := RULE_ROW.match(line):
            space, name, attack, mbc, _, _, shown, target = match.groups()
            assert shown == target, f"the link to {target} shows {shown}"
            assert target not in rows, f"{target} has two rows"
            rows[target] = (space, name, attack, mbc)
    return rows


def test_the_rules_guide_lists_every_builtin_rule_as_its_file_says():
    yaml = pytest.importorskip("yaml")
    files = {}
    for path in sorted((ROOT / "rules").glob("*.yml")):
        meta = yaml.safe_load(path.read_text(encoding="utf-8"))["rule"]["meta"]
        ids = [", ".join(ENTRY_ID.search(entry).group(1) for entry in meta.get(key) or []) or "–"
               for key in ("att&ck", "mbc")]
        files[path.name] = (meta.get("namespace", ""), meta["name"], *ids)
    rows = rule_rows()
    assert len(files) > 50, "the built-in rules were not found"
    assert sorted(rows) == sorted(files), (f"rules without a row: {sorted(set(files) - set(rows))}; "
                                           f"rows without a rule: {sorted(set(rows) - set(files))}")
    for name, row in rows.items():
        assert row == files[name], f"the row of {name} says {row}, the file {files[name]}"
