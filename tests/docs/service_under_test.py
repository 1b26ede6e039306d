"""The demo set-up for the documentation checks: the DMS stand-in on the demo plant and kodrunx, each on a
free port, started from a folder laid out as a clone (cfg/ beside build/), and stopped on exit."""

import http.client
import json
import os
import re
import shutil
import subprocess
import tempfile
import time

START_LIMIT_S = 60


class DemoService:
    def __init__(self, source_dir, build_dir):
        self.source_dir = source_dir
        self.build_dir = build_dir
        self.root = tempfile.mkdtemp(prefix="kodrunx-docs-")
        self.processes = []
        work = os.path.join(self.root, "build")
        os.makedirs(work)
        os.symlink(os.path.join(source_dir, "cfg"), os.path.join(self.root, "cfg"))
        # The demo PLC types start the CODESYS stand-in from the working folder.
        os.symlink(os.path.join(build_dir, "kodrunx-codesys-sim"), os.path.join(work, "kodrunx-codesys-sim"))
        project_cfg = os.path.join(self.root, "proj", "DemoPlant", "cfg")
        os.makedirs(project_cfg)
        shutil.copy(os.path.join(source_dir, "demo", "iomapping", "PLC1_IOMapping.yaml"), project_cfg)
        self.work = work
        self.projects = os.path.join(self.root, "proj")

        dms_line = self._start("kodrunx-dms-sim", ["-port", "0", "-plant",
                                                   os.path.join(source_dir, "demo", "plant.json")],
                               "stdout", r"listening on (http://\S+)")
        self.dms_endpoint = dms_line + "/json_data"
        # Nothing listens on the discovery port: the registration keeps retrying, which serving does not need.
        origin = self._start("kodrunx", ["-port", "0", "-discovery", "http://127.0.0.1:1"], "stderr",
                             r"server listens on http://\S*:(\d+),")
        self.port = int(origin)
        self.origin = f"http://127.0.0.1:{self.port}"

    def _start(self, program, args, stream, pattern):
        out = os.path.join(self.work, program + ".out")
        err = os.path.join(self.work, program + ".err")
        process = subprocess.Popen([os.path.join(self.build_dir, program)] + args, cwd=self.work,
                                   stdout=open(out, "wb"), stderr=open(err, "wb"))
        self.processes.append(process)
        watched = out if stream == "stdout" else err
        until = time.monotonic() + START_LIMIT_S
        while True:
            with open(watched, encoding="utf-8", errors="replace") as f:
                found = re.search(pattern, f.read())
            if found:
                return found.group(1)
            if process.poll() is not None or time.monotonic() > until:
                with open(err, encoding="utf-8", errors="replace") as f:
                    raise RuntimeError(f"{program} did not start: {f.read()}")
            time.sleep(0.05)

    def request(self, method, path, body=None, headers=None):
        """(status, content type, body bytes) of one HTTP exchange."""
        data = None if body is None else (body if isinstance(body, bytes) else json.dumps(body).encode())
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=300)
        try:
            connection.request(method, path, body=data, headers=headers or {})
            answer = connection.getresponse()
            # After a 101 the connection is the WebSocket's: there is no body to wait for.
            content = b"" if answer.status == 101 else answer.read()
            return answer.status, answer.getheader("Content-Type", ""), content
        finally:
            connection.close()

    def demo_request(self, request):
        """The demo request reading from the stand-in."""
        request = dict(request)
        request["source"] = {"endpoint": self.dms_endpoint}
        return request

    def stop(self):
        for process in self.processes:
            process.terminate()
        for process in self.processes:
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *unused):
        self.stop()


def fenced_blocks(markdown_path, language):
    """The text of every ```language block of a Markdown file ("" for blocks without a language)."""
    blocks, lines, inside, keep = [], [], False, False
    with open(markdown_path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("```"):
                if inside and keep:
                    blocks.append("".join(lines))
                if not inside:
                    keep, lines = line[3:].strip() == language, []
                inside = not inside
            elif inside:
                lines.append(line)
    return blocks
