"""The CODESYS watcher script against a fake of the scripting objects it uses (projects, the project, its
active application, ConflictResolve), driven through a real watch file as the service drives it."""
import json
import os
import shutil
import sys
import tempfile
import threading
import time
import unittest

SCRIPT_DIR = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "cfg", "KodrunX", "codesysFileWatcher")
sys.path.insert(0, SCRIPT_DIR)
import codesys_filewatcher as watcher  # noqa: E402


class ConflictResolve(object):
    Replace = "replace"


class FakeApplication(object):
    def __init__(self, log, import_errors=()):
        self.log = log
        self.import_errors = list(import_errors)

    def export_xml(self, reporter=None, path=None, recursive=False, **unused):
        self.log.append(("export_xml", path, recursive))
        with open(path, "w") as export:
            export.write("<project>exported</project>")

    def import_xml(self, reporter=None, filename=None, import_folder_structure=False):
        self.log.append(("import_xml", filename, import_folder_structure,
                         reporter.resolve_conflict(object())))
        for message in self.import_errors:
            reporter.error(message)


class FakeProject(object):
    def __init__(self, log, application):
        self.log = log
        self.active_application = application

    def save_as(self, path):
        self.log.append(("save_as", path))

    def save(self):
        self.log.append(("save",))

    def close(self):
        self.log.append(("close",))


class FakeProjects(object):
    def __init__(self, application=True, import_errors=()):
        self.log = []
        self.application = FakeApplication(self.log, import_errors) if application else None

    def open(self, path, primary=False):
        self.log.append(("open", path, primary))
        return FakeProject(self.log, self.application)


class WatcherScript(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.project_path = os.path.join(self.root, "DemoPlant")
        os.makedirs(os.path.join(self.project_path, "cfg"))
        self.watch_file = os.path.join(self.project_path, "cfg", "CODESYS V3.5_WatchFile.json")
        self.template = os.path.join(self.root, "DemoControlS.project")
        open(self.template, "w").close()
        self.thread = None

    def tearDown(self):
        shutil.rmtree(self.root)  # the script ends when the watch file's folder is gone
        if self.thread:
            self.thread.join(60)
            self.assertFalse(self.thread.is_alive(), "the script did not end after its folder was removed")

    def start(self, projects):
        session = watcher.Session(projects, ConflictResolve)
        self.thread = threading.Thread(target=watcher.watch, args=(session, self.watch_file, lambda s: time.sleep(0.01)))
        self.thread.daemon = True
        self.thread.start()
        return self.await_answer(1)

    def lines(self):
        if not os.path.exists(self.watch_file):
            return []
        with open(self.watch_file) as watch:
            return [line for line in watch.read().split("\n") if line]

    def await_answer(self, count):
        """The count-th answer line of the script, waiting for it within a generous bound."""
        deadline = time.time() + 60
        while time.time() < deadline:
            answers = [json.loads(line) for line in self.lines() if '"writer":"codesys"' in line]
            if len(answers) >= count:
                return answers[count - 1]
            time.sleep(0.01)
        self.fail("no answer %d in %s" % (count, self.lines()))

    def request(self, call, **members):
        record = {"timeStamp": "13/05/2024 08:03:07", "writer": "codegenerator", "functionCall": call,
                  "projectName": "DemoPlant", "projectPath": self.project_path, "template": self.template}
        record.update(members)
        with open(self.watch_file, "a") as watch:
            watch.write(json.dumps(record, separators=(",", ":")) + "\n")

    def test_generate_then_import_in_the_order_the_service_asks(self):
        projects = FakeProjects()
        self.assertEqual(self.start(projects), {"writer": "codesys", "message": "idle"})
        cfg = os.path.join(self.project_path, "cfg")

        self.request("generate", id="r-1")
        self.assertEqual(self.await_answer(2), {"writer": "codesys", "message": "export file", "id": "r-1"})
        with open(os.path.join(cfg, "PLCOpenXMLImportApp.xml"), "w") as merged:
            merged.write("<project>merged</project>")
        self.request("import file", id="r-1")
        self.assertEqual(self.await_answer(3), {"writer": "codesys", "message": "idle", "id": "r-1"})

        self.assertEqual(projects.log, [
            ("open", self.template, True),
            ("save_as", os.path.join(self.project_path, "DemoPlant.project")),
            ("export_xml", os.path.join(cfg, "PLCOpenXMLExportApp.xml"), True),
            ("import_xml", os.path.join(cfg, "PLCOpenXMLImportApp.xml"), True, "replace"),
            ("save",),
        ])
        self.assertTrue(os.path.getsize(os.path.join(cfg, "PLCOpenXMLExportApp.xml")) > 0)

    def test_failures_are_answers_with_an_error_member(self):
        cases = [
            ("missing template", FakeProjects(), "generate", {"template": os.path.join(self.root, "none")},
             "generate failed: the project template '%s' does not exist" % os.path.join(self.root, "none")),
            ("no active application", FakeProjects(application=False), "generate", {},
             "generate failed: the project has no active application"),
            ("no import file", FakeProjects(), "import file", {},
             "import file failed: the import file '%s' does not exist"
             % os.path.join(self.project_path, "cfg", "PLCOpenXMLImportApp.xml")),
            ("unknown call", FakeProjects(), "compile", {}, "unknown function call 'compile'"),
        ]
        for name, projects, call, members, error in cases:
            session = watcher.Session(projects, ConflictResolve)
            request = {"writer": "codegenerator", "functionCall": call, "projectName": "DemoPlant",
                       "projectPath": self.project_path, "template": self.template}
            request.update(members)
            reply = watcher.respond(session, request)
            self.assertEqual(reply.get("error"), error, name)
            self.assertNotIn("id", reply, name)

    def test_import_errors_reported_by_codesys_fail_the_request(self):
        with open(os.path.join(self.project_path, "cfg", "PLCOpenXMLImportApp.xml"), "w") as merged:
            merged.write("<project/>")
        session = watcher.Session(FakeProjects(import_errors=["Task 'NorvikTask' is invalid"]), ConflictResolve)
        reply = watcher.respond(session, {"writer": "codegenerator", "functionCall": "import file", "id": 7,
                                          "projectName": "DemoPlant", "projectPath": self.project_path})
        self.assertEqual(reply["id"], 7)
        self.assertIn("Task 'NorvikTask' is invalid", reply["error"])

    def test_answers_start_on_a_fresh_line_and_other_writers_are_ignored(self):
        self.start(FakeProjects())
        with open(self.watch_file, "a") as watch:
            watch.write('{"writer":"someone else","functionCall":"generate"}\n')
            watch.write('{"writer":"codegenerator","functionCall":"compile"}')  # no line end
        reply = self.await_answer(2)
        self.assertEqual(reply["error"], "unknown function call 'compile'")
        lines = self.lines()
        self.assertEqual(len(lines), 4, lines)
        self.assertEqual(lines[2], '{"writer":"codegenerator","functionCall":"compile"}')

    def test_arguments_as_the_service_passes_them(self):
        self.assertEqual(
            watcher.parse_arguments(["C:/proj", '"CODESYS V3.5"', '"C:/proj/P/cfg/w.json"', '"127.0.0.1:9020"']),
            ("C:/proj", "CODESYS V3.5", "C:/proj/P/cfg/w.json", "127.0.0.1:9020"))
        self.assertRaises(ValueError, watcher.parse_arguments, ["C:/proj"])


if __name__ == "__main__":
    unittest.main()
