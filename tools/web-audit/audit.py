#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The page judged by the web's own tools: Lighthouse's mobile run (Performance, Accessibility,
Best Practices, SEO) and axe-core with every rule, on the hosted page (served under the strict
content security policy the page keeps, and opened from disk, where it only says what to do)
and on the one-file page, from this folder's locked npm packages (npm ci first).

    audit.py HOSTED_APP_DIR ONE_FILE_APP_DIR [--reports DIR]

Each page is served over HTTP on 127.0.0.1; Chromium is the system's. Lighthouse runs three
times on each page, and each category's score is the median of the three, as Lighthouse's own
advice has it for a machine whose load varies. Prints each page's four scores and its axe-core
violations; exit code 1 when a score is below 0.9 or any rule is
violated. The reports (Lighthouse's JSON, axe-core's results) go to DIR when given."""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests"))
import chromium  # noqa: E402  pylint: disable=wrong-import-position

POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"
CATEGORIES = ["performance", "accessibility", "best-practices", "seo"]
LOWEST = 0.9
RUNS = 3
CHROMIUM = "/usr/bin/chromium"

# Every rule axe-core has, the experimental ones too, on the whole document.
RUN_AXE = """axe.run(document, {rules: Object.fromEntries(axe.getRules().map(
  r => [r.ruleId, {enabled: true}])), resultTypes: ["violations"]}).then(r => ({
  rules: axe.getRules().length, version: axe.version, passes: r.passes.length,
  violations: r.violations.map(v => ({id: v.id, impact: v.impact, help: v.help,
    nodes: v.nodes.map(n => n.target.join(" "))}))}))"""


def lighthouse(url, reports, name):
    """Lighthouse's mobile run of `url`: its four categories' scores, and what fell short."""
    return [lighthouse_once(url, reports, f"{name}.{run}") for run in range(1, RUNS + 1)]


def lighthouse_once(url, reports, name):
    flags = ["--headless=new", "--disable-gpu", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--no-first-run",
             "--no-default-browser-check"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    output = os.path.join(reports, f"{name}.lighthouse.json")
    subprocess.run([os.path.join(HERE, "node_modules", ".bin", "lighthouse"), url, "--quiet",
                    "--form-factor=mobile", "--output=json", f"--output-path={output}",
                    f"--only-categories={','.join(CATEGORIES)}",
                    f"--chrome-flags={' '.join(flags)}"],
                   check=True, timeout=240, env={**os.environ, "CHROME_PATH": CHROMIUM})
    with open(output, encoding="utf-8") as f:
        report = json.load(f)
    scores = {c: report["categories"][c]["score"] for c in CATEGORIES}
    short = []
    for category in CATEGORIES:
        for ref in report["categories"][category]["auditRefs"]:
            audit = report["audits"][ref["id"]]
            if ref["weight"] > 0 and audit.get("score") is not None and audit["score"] < 0.9:
                short.append(f"{category}: {ref['id']} {audit['score']} "
                             f"{audit.get('displayValue', '')}".rstrip())
    return scores, short, report.get("runWarnings", [])


def axe(browser, url, source, reports, name):
    """axe-core's violations of the page at `url`, once it has started (or said why not)."""
    tab = chromium.Tab(browser)
    try:
        tab.load(url)
        time.sleep(1)  # a few frames, or the word from disk, in place
        tab.evaluate(source)  # the DevTools' own evaluation, which no page policy refuses
        result = tab.evaluate(RUN_AXE)
    finally:
        tab.close()
    with open(os.path.join(reports, f"{name}.axe.json"), "w", encoding="utf-8") as f:
        json.dump(result, f, indent=1)
    return result


def main():
    sys.stdout.reconfigure(line_buffering=True)  # in step with what the tools print
    args = sys.argv[1:]
    reports = None
    if "--reports" in args:
        at = args.index("--reports")
        reports = args[at + 1]
        del args[at:at + 2]
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    hosted_dir, one_file_dir = (os.path.abspath(a) for a in args)
    scratch = tempfile.TemporaryDirectory(prefix="velmira-audit-")
    reports = reports or scratch.name
    os.makedirs(reports, exist_ok=True)
    with open(os.path.join(HERE, "node_modules", "axe-core", "axe.min.js"),
              encoding="utf-8") as f:
        axe_source = f.read()

    hosted = chromium.Server(hosted_dir, headers={"Content-Security-Policy": POLICY})
    one_file = chromium.Server(one_file_dir)
    pages = [("hosted", hosted.url, True),
             ("one-file", one_file.url, True),
             ("hosted-from-disk", "file://" + os.path.join(hosted_dir, "velmira.html"), False)]
    failed = False
    try:
        browser = chromium.Browser()
        try:
            for name, url, judged in pages:
                result = axe(browser, url, axe_source, reports, name)
                print(f"{name}: axe-core {result['version']}, {result['rules']} rules: "
                      f"{len(result['violations'])} violations")
                for v in result["violations"]:
                    print(f"  {v['id']} ({v['impact']}): {v['help']}: {', '.join(v['nodes'])}")
                    failed = True
                if not judged:
                    continue
                runs = lighthouse(url, reports, name)
                for run, (scores, short, warnings) in enumerate(runs, 1):
                    print(f"{name}: Lighthouse mobile, run {run}: " +
                          ", ".join(f"{c} {scores[c]}" for c in CATEGORIES))
                    for line in short + warnings:
                        print(f"  {line}")
                median = {c: statistics.median(r[0][c] or 0 for r in runs) for c in CATEGORIES}
                print(f"{name}: Lighthouse mobile, median: " +
                      ", ".join(f"{c} {median[c]:.2f}" for c in CATEGORIES))
                if any(s < LOWEST for s in median.values()):
                    failed = True
        finally:
            browser.close()
    finally:
        one_file.close()
        hosted.close()
        scratch.cleanup()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
