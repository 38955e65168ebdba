"""Capabilities from Python: the built-in rules on a Result, rule sets of one's own read once and matched many times,
their faults as the command line words them, and to_dict(capabilities=True) as the command line's -c record."""

import gc
import json
import os
import subprocess
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import pytest

import brasquellotherin
from conftest import BUILD, CLI, cli_records, shares_of_slices_another_thread_ran_in

HOLLOWING = [
    ("CreateProcessA", "kernel32.dll"),
    ("NtUnmapViewOfSection", "ntdll.dll"),
    ("WriteProcessMemory", "kernel32.dll"),
    ("SetThreadContext", "kernel32.dll"),
    ("ResumeThread", "kernel32.dll"),
]

# A rule of one's own, matching MessageBoxA by its name without the suffix.
MY_RULE = """\
rule:
  meta:
    name: show a message box
    namespace: my/ui
    att&ck:
      - Execution::Native API [T1106]
    mbc:
      - Operating System::Console [C0033]
  features:
    - api: user32.MessageBox
"""


def names(declares):
    return [(d.function, d.library) for d in declares]


def write_image(path, declares):
    """An image declaring DECLARES, (function, library) pairs, in that order."""
    pairs = [part for function, library in declares for part in (library, function)]
    subprocess.run([BUILD / "tests" / "fixtures" / "brasq-make-fixture", path, "--declares", *pairs], check=True,
                   timeout=60)
    return path


@pytest.fixture(scope="session")
def hollow(tmp_path_factory):
    """A process hollowing, with a declare no rule names between its first two steps."""
    declares = HOLLOWING[:1] + [("MessageBoxA", "user32")] + HOLLOWING[1:]
    return write_image(tmp_path_factory.mktemp("hollow") / "hollow.exe", declares)


@pytest.fixture
def my_rules(tmp_path):
    folder = tmp_path / "rules"
    folder.mkdir()
    (folder / "mine.yml").write_text(MY_RULE)
    return folder


def test_the_builtin_rules_name_a_process_hollowing_with_its_declares(hollow):
    result = brasquellotherin.load(hollow)
    [hollowing] = [c for c in result.capabilities if c.rule == "hollow out a new process"]
    assert hollowing.namespace == "host-interaction/process/inject"
    [attack] = hollowing.attack
    assert (attack.tactic, attack.technique, attack.subtechnique, attack.id) == (
        "Defense Evasion", "Process Injection", "Process Hollowing", "T1055.012")
    assert str(attack) == "Defense Evasion::Process Injection::Process Hollowing [T1055.012]"
    [mbc] = hollowing.mbc
    assert (mbc.objective, mbc.behavior, mbc.method, mbc.id) == (
        "Defense Evasion", "Process Injection", "Process Hollowing", "E1055.012")
    assert str(mbc) == "Defense Evasion::Process Injection::Process Hollowing [E1055.012]"
    assert repr(mbc) == ("Mbc(objective='Defense Evasion', behavior='Process Injection', method='Process Hollowing', "
                         "id='E1055.012')")
    assert hollowing.description.startswith("Starts a process, writes another program into it")
    assert names(hollowing.declares) == HOLLOWING
    # The declares are the Result's own rows.
    assert all(d in result.declares for d in hollowing.declares)


def test_a_capability_outlives_its_result(hollow):
    capabilities = brasquellotherin.load(hollow).capabilities
    gc.collect()
    assert names(capabilities[0].declares) == HOLLOWING
    assert capabilities == brasquellotherin.load(hollow).capabilities


@pytest.mark.parametrize("path", ["missing.exe", "runtime-missing.exe", "cut-in-section-table.exe"])
def test_a_file_that_did_not_load_has_no_capabilities(images, path):
    result = brasquellotherin.load(images / path)
    assert result.status != "ok"
    assert result.capabilities == []
    assert brasquellotherin.Rules().match(result) == []
    assert result.to_dict(capabilities=True)["capabilities"] == []


def test_the_sample_has_none_and_its_record_says_so(sample):
    result = brasquellotherin.load(sample)
    assert result.capabilities == []
    assert result.to_dict(capabilities=True)["capabilities"] == []


def test_to_dict_with_capabilities_is_the_command_lines_record(images, hollow):
    paths = sorted(images.iterdir()) + [hollow, images / "missing.exe"]
    run = subprocess.run([CLI, "-c", "-f", "jsonl", "--jobs", "1", "--", *paths], capture_output=True, timeout=120)
    assert run.returncode in (0, 1), run.stderr
    lines = run.stdout.decode("utf-8").splitlines()
    assert len(lines) == len(paths)
    fired = set()
    for path, line in zip(paths, lines):
        result = brasquellotherin.load(path)
        record = result.to_dict(capabilities=True)
        assert record == json.loads(line), path
        assert json.dumps(record, ensure_ascii=False, separators=(",", ":")) == line, path
        assert [c["rule"] for c in record["capabilities"]] == [c.rule for c in result.capabilities]
        fired.update(c["rule"] for c in record["capabilities"])
    assert "hollow out a new process" in fired
    # Without it, the record is the one without --capabilities.
    assert brasquellotherin.load(hollow).to_dict() == cli_records(hollow)[0]


@pytest.mark.parametrize("given", [
    pytest.param(lambda folder: folder, id="folder"),
    pytest.param(lambda folder: str(folder / "mine.yml"), id="str"),
    pytest.param(lambda folder: os.fsencode(folder / "mine.yml"), id="bytes"),
    pytest.param(lambda folder: [folder / "mine.yml"], id="list"),
    pytest.param(lambda folder: (p for p in [folder]), id="generator"),
])
def test_rules_of_ones_own_alone(hollow, my_rules, given):
    rules = brasquellotherin.Rules(given(my_rules), builtin=False)
    assert len(rules) == 1
    result = brasquellotherin.load(hollow)
    [mine] = rules.match(result)
    assert (mine.rule, mine.namespace, [str(a) for a in mine.attack], [str(m) for m in mine.mbc]) == (
        "show a message box", "my/ui", ["Execution::Native API [T1106]"], ["Operating System::Console [C0033]"])
    assert [(a.technique, a.subtechnique, a.id) for a in mine.attack] == [("Native API", "", "T1106")]
    assert [(m.behavior, m.method) for m in mine.mbc] == [("Console", "")]
    assert names(mine.declares) == [("MessageBoxA", "user32.dll")]
    # The Result's own capabilities stay those of the built-in rules.
    assert "show a message box" not in [c.rule for c in result.capabilities]


def test_iterating_over_rules_lists_each_rule_as_the_command_line_does(my_rules):
    builtin = list(brasquellotherin.Rules())
    assert len(builtin) == len(brasquellotherin.Rules())
    assert [(r.namespace, r.name) for r in builtin] == sorted((r.namespace, r.name) for r in builtin)
    assert all(r.builtin and r.file.startswith("rules/") and r.file.endswith(".yml") for r in builtin)
    assert all(r.attack or r.mbc for r in builtin)
    [hollowing] = [r for r in builtin if r.name == "hollow out a new process"]
    assert [a.id for a in hollowing.attack] == ["T1055.012"] and [m.id for m in hollowing.mbc] == ["E1055.012"]
    assert hollowing.file == "rules/hollow-a-process.yml"
    # Rules of one's own come with their path, beside the built-in ones.
    both = list(brasquellotherin.Rules(my_rules))
    [mine] = [r for r in both if not r.builtin]
    assert (mine.name, mine.namespace, mine.description, mine.file) == (
        "show a message box", "my/ui", "", str(my_rules / "mine.yml"))
    assert [str(a) for a in mine.attack] == ["Execution::Native API [T1106]"]
    assert len(both) == len(builtin) + 1
    assert repr(mine) == f"Rule(name='show a message box', namespace='my/ui', file={str(my_rules / 'mine.yml')!r})"


def test_rules_of_ones_own_beside_the_builtin_ones(hollow, my_rules):
    # A rule of one's own may match a built-in one.
    (my_rules / "hollow-and-tell.yml").write_text(MY_RULE.replace("show a message box", "hollow and tell").replace(
        "    - api: user32.MessageBox", "    - and:\n      - match: hollow out a new process\n      - api: MessageBox"))
    rules = brasquellotherin.Rules(my_rules)
    builtin = brasquellotherin.Rules()
    assert len(rules) == len(builtin) + 2
    result = brasquellotherin.load(hollow)
    found = rules.match(result)
    assert {c.rule for c in found} == {c.rule for c in result.capabilities} | {"hollow and tell", "show a message box"}
    assert [(c.namespace, c.rule) for c in found] == sorted((c.namespace, c.rule) for c in found)
    [both] = [c for c in found if c.rule == "hollow and tell"]
    assert names(both.declares) == [HOLLOWING[0], ("MessageBoxA", "user32.dll"), *HOLLOWING[1:]]
    assert builtin.match(result) == result.capabilities
    # The command line with the same rules finds the same.
    [record] = cli_records("-c", "--rules", my_rules, hollow)
    assert [c["rule"] for c in record["capabilities"]] == [c.rule for c in found]


def test_a_compiled_rule_file_is_read_as_the_rules_it_was_compiled_from(hollow, my_rules, tmp_path):
    compiled = tmp_path / "mine.rules"
    run = subprocess.run([CLI, "--compile-rules", compiled, "--rules", my_rules], capture_output=True, timeout=60)
    assert (run.returncode, run.stdout, run.stderr) == (0, b"", b"")
    from_yaml, from_compiled = brasquellotherin.Rules(my_rules), brasquellotherin.Rules(compiled)
    assert [(r.name, r.file, r.builtin) for r in from_compiled] == [(r.name, r.file, r.builtin) for r in from_yaml]
    result = brasquellotherin.load(hollow)
    assert from_compiled.match(result) == from_yaml.match(result)
    assert "show a message box" in [c.rule for c in from_compiled.match(result)]
    # Damaged, it is refused as the command line refuses it.
    compiled.write_bytes(compiled.read_bytes()[:-1])
    with pytest.raises(ValueError, match=r"mine\.rules: is a compiled rule file cut short \("):
        brasquellotherin.Rules(compiled)


def test_one_rule_set_serves_many_threads(images, hollow, my_rules):
    rules = brasquellotherin.Rules(my_rules)
    results = [brasquellotherin.load(path) for path in [hollow, *sorted(images.iterdir())]]
    expected = [rules.match(result) for result in results]
    with ThreadPoolExecutor(4) as pool:
        got = list(pool.map(rules.match, results * 20))
    assert got == expected * 20


@pytest.mark.parametrize("work", [lambda result: result.capabilities,
                                  lambda result: brasquellotherin.Rules().match(result)], ids=["capabilities", "match"])
def test_other_threads_run_while_a_huge_table_is_matched(huge_table, work):
    # A tenth of a second or so; held with the GIL, the counter runs in the first and last slices alone.
    def make_call():
        result = brasquellotherin.load(huge_table)
        return lambda: work(result)

    shares = shares_of_slices_another_thread_ran_in(make_call)
    assert max(shares) > 0.5, shares


IDS = "    mbc:\n      - Process::Terminate Process [C0018]\n"


@pytest.mark.parametrize("text, line, what", [
    ("rule:\n  meta:\n    name: x\n  features:\n    - bogus: 1\n", 5, "unknown node 'bogus'"),
    ("rule:\n  meta:\n    name: [unclosed\n", 4, "YAML: "),
    ("rule:\n  meta:\n    name: hollow out a new process\n" + IDS + "  features:\n    - api: Sleep\n", 1,
     "rule name 'hollow out a new process' is already the name of a built-in rule"),
    ("rule:\n  meta:\n    name: x\n    mbc: [C]\n  features:\n    - api: A\n", 1,
     "mbc entry 'C' is not of the form 'Objective::Behavior [B0001]'"),
    ("rule:\n  meta:\n    name: x\n  features:\n    - api: A\n", 1, "rule 'x' has neither 'att&ck' nor 'mbc' entries"),
    ("rule:\n  meta:\n    name: x\n" + IDS + "  features:\n    - match: no such rule\n", 7,
     "match: no rule is named 'no such rule'"),
    ("rule:\n  meta:\n    name: x\n" + IDS + "  features:\n    - 3 or more:\n      - api: A\n      - api: B\n", 7,
     "'3 or more' has only 2"),
    (b"rule:\n  meta:\n    name: caf\xe9\n", 3, "holds bytes that are not UTF-8"),
    # 130 KB that alias one text of 100 KB 10,000 times: a gigabyte once read, refused at the anchor.
    pytest.param("rule:\n  meta:\n    name: x\n    description: &t " + "d" * 100_000 + "\n    references: [" +
                 ", ".join(["*t"] * 10_000) + "]\n  features:\n    - api: X\n", 4,
                 "the rule's texts come to more than 4 MiB (an alias counted each time it is used)",
                 id="aliased-text"),
    pytest.param("rule:\n  meta:\n    name: \"a\\0b\"\n  features:\n    - api: X\n", 3, "'name' holds a control character (U+0000)",
                 id="nul-in-name"),
])
def test_a_faulty_rule_file_raises_with_its_file_and_line(hollow, tmp_path, text, line, what):
    bad = tmp_path / "bad.yml"
    bad.write_bytes(text.encode() if isinstance(text, str) else text)
    with pytest.raises(ValueError) as raised:
        brasquellotherin.Rules([bad])
    message = str(raised.value)
    assert message.startswith(f"{bad}:{line}: "), message
    assert what in message
    # Word for word what the command line says before it loads anything.
    run = subprocess.run([CLI, "--rules", bad, hollow], capture_output=True, timeout=60)
    assert (run.returncode, run.stdout) == (2, b"")
    assert run.stderr.decode().splitlines()[0] == f"brasquellotherin-cli: {message}"


@pytest.mark.parametrize("given, message", [
    pytest.param(lambda tmp: tmp / "missing.yml", "missing.yml: cannot open the file", id="missing-file"),
    pytest.param(lambda tmp: tmp, "the folder holds no rule file", id="empty-folder"),
])
def test_rule_paths_that_hold_no_rules_raise(tmp_path, given, message):
    with pytest.raises(ValueError, match=message):
        brasquellotherin.Rules(given(tmp_path))


def test_a_rule_file_name_that_is_not_utf8_comes_back_as_given(tmp_path):
    bad = tmp_path / os.fsdecode(b"caf\xe9.yml")
    bad.write_text("rule: [unclosed\n")
    with pytest.raises(ValueError) as raised:
        brasquellotherin.Rules(bad)
    assert str(raised.value).startswith(f"{bad}:")


def test_no_rules_at_all_match_nothing(hollow):
    rules = brasquellotherin.Rules([], builtin=False)
    assert len(rules) == 0
    assert rules.match(brasquellotherin.load(hollow)) == []


@pytest.mark.parametrize("call", [
    pytest.param(lambda r: brasquellotherin.Rules(3), id="paths-int"),
    pytest.param(lambda r: brasquellotherin.Rules([3]), id="paths-of-int"),
    pytest.param(lambda r: brasquellotherin.Rules(builtin=0), id="builtin-int"),
    pytest.param(lambda r: brasquellotherin.Rules(None, False), id="builtin-positional"),
    pytest.param(lambda r: brasquellotherin.Rules().match("hollow.exe"), id="match-path"),
    pytest.param(lambda r: r.to_dict(capabilities=1), id="to_dict-int"),
    pytest.param(lambda r: r.to_dict(True), id="to_dict-positional"),
    pytest.param(lambda r: brasquellotherin.Capability(), id="new-capability"),
])
def test_wrong_arguments_raise_type_error(hollow, call):
    with pytest.raises(TypeError):
        call(brasquellotherin.load(hollow))


def test_capabilities_are_values(hollow):
    result = brasquellotherin.load(hollow)
    [first] = result.capabilities
    [again] = result.capabilities
    assert first == again and hash(first) == hash(again)
    assert first is not again
    # Each use gives a new list: changing one changes nothing held.
    first.attack.append("changed")
    first.declares.clear()
    assert first.attack == again.attack and "changed" not in first.attack
    assert names(first.declares) == HOLLOWING
    assert first.attack[0] == again.attack[0] and hash(first.attack[0]) == hash(again.attack[0])
    for attribute in ["rule", "namespace", "description", "attack", "mbc", "declares"]:
        with pytest.raises(AttributeError):
            setattr(first, attribute, None)
    with pytest.raises(AttributeError):
        result.capabilities = []
    assert repr(first).startswith(
        "Capability(rule='hollow out a new process', namespace='host-interaction/process/inject', attack=[")
    assert repr(first).endswith(", mbc=[" + repr(first.mbc[0]) + "], declares=[" + ", ".join(
        f"Declare(function={f!r}, library={l!r})" for f, l in HOLLOWING) + "], pe_imports=[], components=[])")


def test_rules_of_other_tools_are_skipped_with_a_warning_or_refused_strictly(tmp_path):
    (tmp_path / "mutex.yml").write_text(
        "rule:\n  meta:\n    name: create a mutex\n    scopes:\n      static: function\n"
        "    mbc:\n      - Process::Create Mutex [C0042]\n  features:\n    - and:\n"
        "      - api: CreateMutex\n      - string: Global\n")
    (tmp_path / "mine.yml").write_text(MY_RULE)
    with pytest.warns(RuntimeWarning, match=r"mutex.yml:11: rule 'create a mutex' is skipped: it uses 'string'"):
        rules = brasquellotherin.Rules(tmp_path, builtin=False)
    assert [r.name for r in rules] == ["show a message box"]
    with pytest.raises(ValueError, match=r"mutex.yml:11: rule 'create a mutex' uses 'string'"):
        brasquellotherin.Rules(tmp_path, builtin=False, strict=True)
