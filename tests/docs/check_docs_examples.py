"""The documentation's examples against the real programs: the demo excerpt of the README has the shape of
the demo's output (its rows, programs, lists, tasks, libraries and files), the options of the command-line
page are the parser's, the routes of the HTTP page are the described ones, and every link between the pages
leads to a file."""

import os
import re
import subprocess
import sys

from service_under_test import DemoService, fenced_blocks

source_dir, build_dir = sys.argv[1], sys.argv[2]
problems = []
# Pages other work writes; links to them may come before the pages do.
PAGES_WRITTEN_ELSEWHERE = {"docs/installing.md", "docs/codesys.md", "docs/checks.md"}
SUMMARY_LABELS = ("applications", "programs", "global lists", "tasks", "libraries", "Modbus points")


def readme_excerpt():
    for block in fenced_blocks(f"{source_dir}/README.md", ""):
        if "generation succeeded:" in block:
            return block
    problems.append("README.md: no demo excerpt (a block with 'generation succeeded:')")
    return ""


def summary_lines(text):
    """label -> what follows it, for the summary lines of kodrunx-client."""
    found = {}
    for line in text.splitlines():
        for label in SUMMARY_LABELS:
            if re.match(r"^  " + re.escape(label) + r" {2,}", line):
                found[label] = line[len(label) + 2:].strip()
    return found


def listed_files(text):
    return set(re.findall(r"^    (\S.*?\S/?)(?: {2,}(?:\d+ bytes|empty))$", text, re.M))


def rows(text):
    return [line[10:] for line in text.splitlines() if re.match(r"^\d\d:\d\d:\d\d  ", line)]


def check_demo_excerpt(service):
    excerpt = readme_excerpt()
    request = service.demo_request({"platform": "CODESYS", "name": "PLC1", "ip": "10.0.0.2",
                                    "subnet": "255.255.255.0", "gateway": "10.0.0.1", "port": 11740,
                                    "plcType": "DemoControl S", "protocol": "Modbus",
                                    "libraryName": "NorvikLib", "libraryVersion": "1.0.0"})
    request_file = os.path.join(service.work, "request.json")
    with open(request_file, "w", encoding="utf-8") as f:
        import json
        json.dump(request, f)
    client = subprocess.run([os.path.join(build_dir, "kodrunx-client"), "--service", service.origin,
                             "--request", request_file, "--projects", service.projects],
                            capture_output=True, text=True, timeout=300)
    output = client.stdout
    if client.returncode != 0:
        problems.append(f"the demo generation failed: {client.stderr}")
        return
    shown, real = summary_lines(excerpt), summary_lines(output)
    for label in SUMMARY_LABELS:
        if shown.get(label) != real.get(label):
            problems.append(f"README.md excerpt, {label}: shows '{shown.get(label)}', the demo writes "
                            f"'{real.get(label)}'")
    for name in sorted(listed_files(excerpt) - listed_files(output)):
        problems.append(f"README.md excerpt lists {name}, which the demo does not write")
    # The rows shown come in the demo's order (the excerpt may leave some out).
    real_rows = [re.sub(r"\d+(\.\d+)?(ms|µs|s)", "T", r) for r in rows(output)]
    position = 0
    for row in rows(excerpt):
        row = re.sub(r"\d+(\.\d+)?(ms|µs|s)", "T", row)
        try:
            position = real_rows.index(row, position) + 1
        except ValueError:
            problems.append(f"README.md excerpt shows the row '{row}', which the demo does not print there")


def check_command_line_options():
    usage = subprocess.run([os.path.join(build_dir, "kodrunx"), "-h"], capture_output=True, text=True,
                           timeout=60).stdout
    parsed = set(re.findall(r"^  -(\S+)", usage, re.M))
    with open(f"{source_dir}/docs/command-line.md", encoding="utf-8") as f:
        documented = set(re.findall(r"^\| `-([a-z_-]+)`", f.read(), re.M))
    for name in sorted(parsed - documented):
        problems.append(f"docs/command-line.md does not list the option -{name}")
    for name in sorted(documented - parsed):
        problems.append(f"docs/command-line.md lists -{name}, which the parser does not know")


def check_http_routes():
    import yaml
    with open(f"{source_dir}/docs/openapi.yaml", encoding="utf-8") as f:
        paths = yaml.safe_load(f)["paths"]
    described = {(m.upper(), p) for p, item in paths.items() for m in item if m in ("get", "post")}
    with open(f"{source_dir}/docs/http.md", encoding="utf-8") as f:
        table = re.findall(r"^\| (GET|POST) `([^`]+)`", f.read(), re.M)
    listed = [(m, re.sub(r":(\w+)", r"{\1}", p)) for m, p in table]
    for route in sorted(set(r for r in listed if listed.count(r) > 1)):
        problems.append(f"docs/http.md lists {' '.join(route)} more than once")
    for route in sorted(described - set(listed)):
        problems.append(f"docs/http.md does not list {' '.join(route)}")
    for route in sorted(set(listed) - described):
        problems.append(f"docs/http.md lists {' '.join(route)}, which is not a route")


def check_links():
    pages = ["README.md"] + sorted(f"docs/{n}" for n in os.listdir(f"{source_dir}/docs") if n.endswith(".md"))
    linked_from_readme = set()
    for page in pages:
        with open(f"{source_dir}/{page}", encoding="utf-8") as f:
            text = f.read()
        for target in re.findall(r"\]\(([^)#\s]+)(?:#[^)]*)?\)", text):
            if re.match(r"^[a-z]+:", target):
                continue
            resolved = os.path.normpath(os.path.join(os.path.dirname(page), target))
            if page == "README.md":
                linked_from_readme.add(resolved)
            if resolved not in PAGES_WRITTEN_ELSEWHERE and not os.path.exists(f"{source_dir}/{resolved}"):
                problems.append(f"{page} links to {target}, which does not exist")
    for page in pages[1:] + sorted(PAGES_WRITTEN_ELSEWHERE):
        if page not in linked_from_readme:
            problems.append(f"README.md does not link to {page}")
    with open(f"{source_dir}/README.md", encoding="utf-8") as f:
        lines = f.read().count("\n")
    if lines >= 200:
        problems.append(f"README.md has {lines} lines; the rest belongs under docs/")


check_command_line_options()
check_links()
try:
    import yaml  # noqa: F401
    check_http_routes()
except ImportError:
    print("the routes of docs/http.md are not checked: python3-yaml is not installed")
with DemoService(source_dir, build_dir) as demo_service:
    check_demo_excerpt(demo_service)

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
