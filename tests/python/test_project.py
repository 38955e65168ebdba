"""What a Result says beyond its declares: its PE imports and its project's facts, against the command line's
--project records, and the capabilities they take part in."""

import pytest

import brasquellotherin
from conftest import cli_records


@pytest.fixture(scope="session")
def client(images):
    """The variant that uses the Winsock control and calls SendMessageA (and ordinal 2000 of USER32.DLL)
    through a type library."""
    return images / "project-and-imports.exe"


def test_to_dict_with_project_is_the_command_lines_project_record(images):
    paths = sorted(images.iterdir())
    with_project = cli_records("--project", "--", *paths)
    without = cli_records("--", *paths)
    assert any("project" in record for record in with_project)
    for path, record, plain in zip(paths, with_project, without):
        result = brasquellotherin.load(path)
        assert result.to_dict(project=True) == record, path
        assert result.to_dict() == plain, path
        if result.status == "ok":
            assert result.project.to_dict() == record["project"], path
        else:
            assert result.project is None and result.pe_imports == [], path


def test_the_facts_of_a_program_using_the_winsock_control(client):
    result = brasquellotherin.load(client)
    project = result.project
    assert (project.name, project.description, project.exe_name, project.help_file) == (
        "Client", "A project", "client", None)
    assert (project.runtime, project.code, project.sub_main) == ("MSVBVM60.DLL", "p-code", False)
    assert [(o.name, o.kind, o.methods) for o in project.objects] == [("frmMain", "form", 4), ("modMain", "module", 2)]
    [winsock] = project.components
    assert (winsock.file, winsock.progid) == ("MSWINSCK.OCX", "MSWinsockLib.Winsock")
    assert winsock.clsid.startswith("{248DD896-")
    assert [(i.library, i.function, i.ordinal) for i in result.pe_imports] == [
        ("USER32.DLL", "SendMessageA", None), ("USER32.DLL", "#2000", 2000)]
    # Values: equal when their fields are, whichever load made them; lists are new on each use.
    again = brasquellotherin.load_bytes(client.read_bytes())
    assert again.project == project and hash(again.project) == hash(project)
    assert again.pe_imports == result.pe_imports
    project.objects.clear()
    assert len(result.project.objects) == 2
    assert repr(result.pe_imports[0]) == "PeImport(library='USER32.DLL', function='SendMessageA', ordinal=None)"
    assert repr(project).startswith("Project(name='Client', description='A project', exe_name='client', ")
    assert "objects=[ProjectObject(name='frmMain', kind='form', methods=4), " in repr(project)


def test_capabilities_come_from_declares_pe_imports_and_components(client, tmp_path):
    result = brasquellotherin.load(client)
    winsock = next(c for c in result.capabilities if c.rule == "talk over the network through the Winsock control")
    assert (winsock.declares, winsock.pe_imports) == ([], [])
    assert [c.file for c in winsock.components] == ["MSWINSCK.OCX"]
    (tmp_path / "send.yml").write_text("""\
rule:
  meta:
    name: send a window message
    namespace: my/ui
  features:
    - api: user32.SendMessage
""")
    [sent] = brasquellotherin.Rules(tmp_path, builtin=False).match(result)
    assert [(i.library, i.function) for i in sent.pe_imports] == [("USER32.DLL", "SendMessageA")]
    assert (sent.declares, sent.components) == ([], [])
    [record] = cli_records("-c", "--project", client)
    assert result.to_dict(capabilities=True, project=True) == record
