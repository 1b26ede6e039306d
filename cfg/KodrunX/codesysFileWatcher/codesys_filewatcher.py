# -*- coding: utf-8 -*-
"""The watcher script that kodrunx hands to the CODESYS script engine (--runscript).

CODESYS runs it without user interface with four script arguments: the project root, the profile, the
watch file and the service's address. It appends "idle" to the watch file once it is ready, then acts on
every request line that kodrunx appends ("writer": "codegenerator"):

  "generate"     opens the request's template, saves it as <projectPath>/<projectName>.project, exports
                 the active application to <projectPath>/cfg/PLCOpenXMLExportApp.xml, answers "export file"
  "import file"  imports <projectPath>/cfg/PLCOpenXMLImportApp.xml into that application, saves the
                 project, answers "idle"

A failure is answered with an "error" member holding its text. An answer repeats the request's "id" member
when it has one. The script ends when the watch file's folder is removed.

Written for the script engines of CODESYS (IronPython 2.7 and CPython 3): no syntax beyond Python 2.7.
"""
from __future__ import print_function

import io
import json
import os
import sys
import time

WRITER = "codesys"
SERVICE_WRITER = "codegenerator"
EXPORT_FILE = "PLCOpenXMLExportApp.xml"
IMPORT_FILE = "PLCOpenXMLImportApp.xml"
POLL_SECONDS = 0.2


def parse_arguments(argv):
    """(project root, profile, watch file, address) from the script arguments, their quotes removed."""
    if len(argv) < 4:
        raise ValueError("expected 4 script arguments (project root, profile, watch file, address), got %d"
                         % len(argv))
    return tuple(argument.strip().strip('"\'') for argument in argv[:4])


def last_line(path):
    """The file's last non-empty line without its line break, as text."""
    with io.open(path, "rb") as watch:
        data = watch.read()
    lines = [line for line in data.replace(b"\r", b"\n").split(b"\n") if line.strip()]
    return lines[-1].decode("utf-8") if lines else u""


def append_record(path, record):
    """Appends one compact JSON line, starting on a fresh line when the file's last line is unfinished.

    Gives the file's state as this write left it: its size just after the line, with the time of the
    write. A line the service appends right after it then still shows as a change."""
    text = json.dumps(record, separators=(",", ":"), sort_keys=False)
    if not isinstance(text, type(u"")):
        text = text.decode("utf-8")
    fresh_line = b""
    if os.path.isfile(path) and os.path.getsize(path) > 0:
        with io.open(path, "rb") as tail:
            tail.seek(-1, os.SEEK_END)
            if tail.read(1) not in (b"\n", b"\r"):
                fresh_line = b"\n"
    with io.open(path, "ab") as watch:
        watch.write(fresh_line + text.encode("utf-8") + b"\n")
        watch.flush()
        end = watch.tell()
        written = os.fstat(watch.fileno())
    return (end, written.st_mtime)


def answer(request, message, error=None):
    record = {"writer": WRITER, "message": message}
    if request is not None and "id" in request:
        record["id"] = request["id"]
    if error is not None:
        record["error"] = error
    return record


class ReplaceConflicts(object):
    """Import reporter: an imported object replaces the one of the same name."""

    def __init__(self, conflict_resolve):
        self.conflict_resolve = conflict_resolve
        self.errors = []

    def error(self, message):
        self.errors.append(message)

    def warning(self, message):
        print("import warning: %s" % message)

    def resolve_conflict(self, obj):
        return self.conflict_resolve.Replace

    def added(self, obj):
        pass

    def replaced(self, obj):
        pass

    def skipped(self, obj):
        pass

    @property
    def aborting(self):
        return False


class Session(object):
    """The CODESYS side of the requests: `projects` and `conflict_resolve` are the script engine's
    `projects` object and `ConflictResolve` enumeration."""

    def __init__(self, projects, conflict_resolve):
        self.projects = projects
        self.conflict_resolve = conflict_resolve
        self.project = None

    def generate(self, request):
        project_path = required(request, "projectPath")
        name = required(request, "projectName")
        template = required(request, "template")
        if not os.path.isfile(template):
            raise IOError("the project template '%s' does not exist" % template)
        self.close()
        self.project = self.projects.open(template, primary=True)
        self.project.save_as(os.path.join(project_path, name + ".project"))
        application = self.active_application()
        application.export_xml(path=os.path.join(project_path, "cfg", EXPORT_FILE), recursive=True)
        return "export file"

    def import_file(self, request):
        project_path = required(request, "projectPath")
        if self.project is None:
            self.project = self.projects.open(
                os.path.join(project_path, required(request, "projectName") + ".project"), primary=True)
        source = os.path.join(project_path, "cfg", IMPORT_FILE)
        if not os.path.isfile(source):
            raise IOError("the import file '%s' does not exist" % source)
        reporter = ReplaceConflicts(self.conflict_resolve)
        self.active_application().import_xml(reporter=reporter, filename=source, import_folder_structure=True)
        if reporter.errors:
            raise RuntimeError("the import of '%s' failed: %s" % (source, "; ".join(reporter.errors)))
        self.project.save()
        return "idle"

    def active_application(self):
        application = self.project.active_application
        if application is None:
            raise RuntimeError("the project has no active application")
        return application

    def close(self):
        if self.project is not None:
            self.project.close()
            self.project = None


def required(request, key):
    value = request.get(key)
    if not value:
        raise ValueError("the request has no '%s'" % key)
    return value


def respond(session, request):
    """The answer record to one request record."""
    call = request.get("functionCall", "")
    try:
        if call == "generate":
            return answer(request, session.generate(request))
        if call == "import file":
            return answer(request, session.import_file(request))
        return answer(request, "idle", "unknown function call '%s'" % call)
    except Exception as failure:  # every failure goes back to the service as its text
        return answer(request, "idle", "%s failed: %s" % (call, failure))


def file_state(path):
    try:
        status = os.stat(path)
        return (status.st_size, status.st_mtime)
    except OSError:
        return None


def watch(session, watch_file, sleep=time.sleep):
    """Answers requests until the watch file's folder is removed."""
    seen = append_record(watch_file, answer(None, "idle"))
    while os.path.isdir(os.path.dirname(os.path.abspath(watch_file))):
        sleep(POLL_SECONDS)
        state = file_state(watch_file)
        if state is None or state == seen:
            continue
        seen = state
        try:
            request = json.loads(last_line(watch_file))
        except ValueError:
            continue  # a line still being written, or not ours to read
        if not isinstance(request, dict) or request.get("writer") != SERVICE_WRITER:
            continue
        reply = respond(session, request)
        print("%s -> %s" % (request.get("functionCall", ""), json.dumps(reply)))
        seen = append_record(watch_file, reply)
    session.close()


def main(argv, projects, conflict_resolve):
    project_root, profile, watch_file, address = parse_arguments(argv)
    print("watching %s for profile %s (projects under %s, service %s)" % (watch_file, profile, project_root,
                                                                          address))
    watch(Session(projects, conflict_resolve), watch_file)


if __name__ == "__main__":
    # The script engine provides `projects` and `ConflictResolve` to the script it runs.
    main(sys.argv[1:], projects, ConflictResolve)  # noqa: F821
