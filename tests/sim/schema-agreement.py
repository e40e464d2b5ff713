"""The scenario reader and the JSON Schema agree.

Runs every example and every fixture of schema-fixtures.json through the
reader (qorksrx_sim_check) and through python3-jsonschema against
docs/scenario.schema.json. A fixture says what both must make of it:
"accepted", "rejected", or "reader only: CHECK" for a file that the schema
accepts and the reader rejects by a check that docs/scenario-format.md lists
among the checks only the reader makes. Any other disagreement fails.

usage: schema-agreement.py CHECK_PROGRAM SOURCE_DIR WORK_DIR
"""
import json
import os
import re
import subprocess
import sys

import jsonschema


def has_lone_surrogate(value):
    """Python's JSON reader keeps a lone surrogate; a JSON text that holds
    one is no Unicode text, and a validator's reader must refuse it."""
    if isinstance(value, str):
        return any(0xD800 <= ord(c) <= 0xDFFF for c in value)
    if isinstance(value, list):
        return any(has_lone_surrogate(v) for v in value)
    if isinstance(value, dict):
        return any(has_lone_surrogate(k) or has_lone_surrogate(v) for k, v in value.items())
    return False


def schema_verdict(validator, text):
    # A byte order mark marks the encoding, not the document: both readers skip it.
    if text.startswith("\ufeff"):
        text = text[1:]
    try:
        document = json.loads(text)
    except ValueError as e:
        return False, "not JSON: %s" % e
    if has_lone_surrogate(document):
        return False, "a lone surrogate"
    errors = sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path))
    if errors:
        return False, "/" + "/".join(str(p) for p in errors[0].absolute_path) + ": " + errors[0].message
    return True, ""


def reader_only_checks(doc_text):
    """The names listed under "Checks only the reader makes"."""
    section = re.search(r"^### Checks only the reader makes\n(.*?)(?=^#)", doc_text, re.M | re.S)
    if not section:
        sys.exit("docs/scenario-format.md has no section \"Checks only the reader makes\"")
    return set(re.findall(r"^- `([a-z-]+)`", section.group(1), re.M))


def main():
    check, source, work = sys.argv[1:4]
    with open(os.path.join(source, "docs/scenario.schema.json"), encoding="utf-8") as f:
        schema = json.load(f)
    cls = jsonschema.validators.validator_for(schema)
    cls.check_schema(schema)
    validator = cls(schema, format_checker=None)
    with open(os.path.join(source, "docs/scenario-format.md"), encoding="utf-8") as f:
        documented = reader_only_checks(f.read())
    with open(os.path.join(source, "tests/sim/schema-fixtures.json"), encoding="utf-8") as f:
        fixtures = json.load(f)

    os.makedirs(work, exist_ok=True)
    cases = []  # (name, file, text as bytes, expected)
    examples = os.path.join(source, "examples")
    for name in sorted(os.listdir(examples)):
        if name.endswith(".json"):
            path = os.path.join(examples, name)
            with open(path, "rb") as f:
                cases.append(("examples/" + name, path, f.read(), "accepted"))
    for i, fixture in enumerate(fixtures):
        path = os.path.join(work, "fixture-%03d.json" % i)
        # Written as UTF-8 bytes with surrogates kept as escapes in the text.
        data = fixture["text"].encode("utf-8", "surrogatepass")
        with open(path, "wb") as f:
            f.write(data)
        cases.append((fixture["name"], path, data, fixture["expect"]))

    run = subprocess.run([check] + [c[1] for c in cases], capture_output=True, encoding="utf-8",
                         errors="replace",
                         check=True)
    reader = {}
    for line in run.stdout.splitlines():
        verdict, rest = line.split(" ", 1)
        file, _, message = rest.partition(": ") if verdict == "rejected" else (rest, "", "")
        reader[file] = (verdict == "accepted", message)

    failures = []
    for name, path, data, expect in cases:
        if expect.startswith("reader only: "):
            check_name = expect[len("reader only: "):]
            if check_name not in documented:
                failures.append("%s: \"%s\" is not listed among the checks only the reader "
                                "makes (%s)" % (name, check_name, ", ".join(sorted(documented))))
            want_reader, want_schema = False, True
        else:
            want_reader = want_schema = expect == "accepted"
        got_reader, reader_message = reader[path]
        got_schema, schema_message = schema_verdict(validator, data.decode("utf-8", "surrogatepass"))
        if got_reader != want_reader:
            failures.append("%s: the reader %s it%s" % (
                name, "accepts" if got_reader else "rejects",
                ": " + reader_message if reader_message else ""))
        if got_schema != want_schema:
            failures.append("%s: the schema %s it%s" % (
                name, "accepts" if got_schema else "rejects",
                ": " + schema_message if schema_message else ""))
    print("schema agreement: %d files (%d examples, %d fixtures), %d disagreements"
          % (len(cases), len(cases) - len(fixtures), len(fixtures), len(failures)))
    for f in failures:
        print("  " + f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
