"""The OpenAPI description against the real service: the demo request and the answers of every route,
the demo generation's included, validate against the description's schemas, with the status and content
type it names. Exits 77 (skipped) when python3-jsonschema or python3-yaml is missing."""

import json
import re
import sys

try:
    import jsonschema
    import yaml
except ImportError as missing:
    print(f"skipped: {missing.name} is not installed (Debian: apt-get install python3-jsonschema python3-yaml)")
    sys.exit(77)

from service_under_test import DemoService, fenced_blocks

source_dir, build_dir = sys.argv[1], sys.argv[2]
with open(f"{source_dir}/docs/openapi.yaml", encoding="utf-8") as f:
    description_text = f.read()
description = yaml.safe_load(description_text)
problems = []


def schema_with_components(schema):
    # "#/components/..." references resolve against the root of the schema they are in.
    return dict(schema, components=description["components"])


def resolve(item):
    while isinstance(item, dict) and "$ref" in item:
        node = description
        for part in item["$ref"].lstrip("#/").split("/"):
            node = node[part]
        item = node
    return item


def check(label, schema, value):
    validator = jsonschema.Draft202012Validator(schema_with_components(schema))
    for error in validator.iter_errors(value):
        where = "/".join(str(p) for p in error.absolute_path)
        problems.append(f"{label}: at '{where}': {error.message}")


def demo_requests():
    """The demo request of the HTTP page and the one scripts/demo.sh posts."""
    blocks = [b for b in fenced_blocks(f"{source_dir}/docs/http.md", "json") if '"plcType"' in b]
    if not blocks:
        problems.append("docs/http.md shows no generation request")
    requests = {"docs/http.md": json.loads(blocks[0])} if blocks else {}
    with open(f"{source_dir}/scripts/demo.sh", encoding="utf-8") as f:
        demo = re.search(r"<<EOF\n(\{\"platform\".*?)\nEOF", f.read(), re.S)
    if demo:
        requests["scripts/demo.sh"] = json.loads(demo.group(1).replace("$dms", "http://127.0.0.1:9020"))
    else:
        problems.append("scripts/demo.sh: the generation request (a JSON here-document) was not found")
    return requests


operation_seen = set()


def exchange(service, method, template, path=None, body=None, headers=None):
    status, content_type, answer = service.request(method, path or template, body, headers)
    label = f"{method} {path or template} ({status})"
    operation = description["paths"].get(template, {}).get(method.lower())
    if operation is None:
        problems.append(f"{label}: not in the description")
        return status, answer
    operation_seen.add((method.lower(), template))
    response = resolve(operation["responses"].get(str(status)))
    if response is None:
        problems.append(f"{label}: the status is not described")
        return status, answer
    media = content_type.split(";")[0].strip()
    content = response.get("content", {})
    if content and media not in content:
        problems.append(f"{label}: content type {content_type} is not among {list(content)}")
    elif media == "application/json" and "schema" in content[media]:
        check(label, content[media]["schema"], json.loads(answer))
    return status, answer


with DemoService(source_dir, build_dir) as service:
    requests = demo_requests()
    generation = description["paths"]["/v1/platforms/generatePLC"]["post"]
    for name, request in requests.items():
        check(f"{name} request", generation["requestBody"]["content"]["application/json"]["schema"], request)

    for template, path in [("/v1/platforms", None), ("/v1/libraries/versions", None),
                           ("/v1/external/generate/state", None)] + [
            (f"/v1/platforms/{{platform}}/{kind}", f"/v1/platforms/{platform}/{kind}")
            for kind in ("definitions", "protocols", "types") for platform in ("CODESYS", "NoSuchPlatform")]:
        exchange(service, "GET", template, path)

    if "docs/http.md" in requests:
        status, _ = exchange(service, "POST", "/v1/platforms/generatePLC",
                             body=service.demo_request(requests["docs/http.md"]))
        if status != 200:
            problems.append(f"the demo generation answered {status}")
    exchange(service, "POST", "/v1/platforms/generatePLC", body={"platform": "CODESYS"})
    exchange(service, "POST", "/v1/platforms/generatePLC", body=[1])
    exchange(service, "POST", "/v1/external/generate/state", body={"Message": "from the docs check", "Error": ""})
    exchange(service, "POST", "/v1/external/generate/state", body={"Message": 5})
    exchange(service, "GET", "/v1/external/generate/state")

    for page in ("/", "/index.html", "/app.js", "/style.css"):
        exchange(service, "GET", page)
    status, answer = exchange(service, "GET", "/v1/openapi.yaml")
    if answer.decode("utf-8") != description_text:
        problems.append("GET /v1/openapi.yaml does not answer docs/openapi.yaml")
    exchange(service, "GET", "/v1/status", headers={
        "Upgrade": "websocket", "Connection": "Upgrade", "Sec-WebSocket-Version": "13",
        "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ=="})

described = {(m, p) for p, item in description["paths"].items() for m in item if m in ("get", "post")}
for method, path in sorted(described - operation_seen):
    problems.append(f"{method.upper()} {path}: described but not exercised by this check")

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
