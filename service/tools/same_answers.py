#!/usr/bin/env python3
"""Checks that two builds of the service generate the same data and give the
same answers for one seed and scale, byte for byte.

    service/tools/same_answers.py OLD_BINARY NEW_BINARY [--scale default] [--seed 1]

Each binary starts on a fresh data folder; the script compares the generated
tables (not the member tables, whose password salts are random), every file in
uploads/ and reports/, and the status, content type and body of a few thousand
requests over every route of the data service, the web site and the calls of
the member service that hold no random value. Exit status 0 when all match;
otherwise the first differences are printed.
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import urllib.error
import urllib.parse
import urllib.request

KINDS = ["lawyer", "lawfirm", "court", "judge", "corporate"]
LIST_TYPES = ["client", "cause", "lawfirm", "lawyer", "court", "judge"]
RANDOM_TABLES = {"member", "member_token"}


class Service:
    def __init__(self, binary, scale, seed):
        self.folder = tempfile.mkdtemp(prefix="legal-same-answers-")
        self.data = os.path.join(self.folder, "data")
        self.proc = subprocess.Popen(
            [binary, "--port", "0", "--scale", scale, "--seed", str(seed), "--data", self.data],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        first = self.proc.stdout.readline().strip()
        if not first.startswith("listening on "):
            raise SystemExit(f"{binary}: no listening line ({first!r})")
        self.origin = first[len("listening on "):]
        self.proc.stdout.readline()  # the data-set line: generation is done

    def ask(self, method, path, body=None):
        req = urllib.request.Request(self.origin + path, data=body, method=method)
        if body is not None:
            req.add_header("Content-Type", "application/json")
        try:
            with urllib.request.urlopen(req, timeout=30) as r:
                return r.status, r.headers.get("Content-Type", ""), r.read()
        except urllib.error.HTTPError as e:
            return e.code, e.headers.get("Content-Type", ""), e.read()

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def get_json(service, path):
    status, _, body = service.ask("GET", path)
    try:
        return json.loads(body)
    except ValueError:
        return None


def q(path, **params):
    return path + ("?" + urllib.parse.urlencode(params) if params else "")


def requests_for(service):
    """The requests to compare; those that depend on earlier answers (names,
    judgment identifiers, picture paths) are read from this service's own
    answers, so a difference there shows as a difference too."""
    out = []
    for kind in KINDS:
        base = f"/rest/{kind}"
        for params in [{}, {"t": "律"}, {"t": "张"}, {"t": "市"}, {"t": "公司"}, {"page": 2, "count": 50},
                       {"page": 9999}, {"sidx": "practiceYear"}, {"sidx": "lawyer"}, {"sidx": "bad"},
                       {"location": "1"}, {"location": "101,2"}, {"location": "99999"}, {"cause": "1,2"},
                       {"courtLevel": "3"}, {"business": "2"}, {"t": "王", "cause": "3", "location": "1"},
                       {"t": "北京"}, {"t": "北京市"}, {"t": "人民法院"}, {"t": "科技"}, {"t": "王王"},
                       {"t": "律师事务所", "sidx": "practiceYear"}, {"t": "市", "sidx": "lawyer", "page": 2},
                       {"t": "中级", "courtLevel": "3,4"}, {"t": "公司", "business": "1,3", "page": 3},
                       {"t": "x"}, {"t": "张", "location": "101"}, {"cause": "5", "sidx": "practiceYear", "page": 2},
                       {"location": "1,2,3", "page": 4, "count": 100}]:
            out.append(("GET", q(base + "/search", **params)))
        for term in ["张", "市", "王", "律师", "x"]:
            out.append(("GET", q(base + "/autocomplete", term=term)))
        top = get_json(service, q(base + "/search", count=100)) or {}
        rows = top.get("response", {}).get("list", [])
        ids = [r["id"] for r in rows[:12]] + list(range(1, 13)) + [999999, "x"]
        for row in rows[:6]:
            out.append(("GET", q(base + "/id", name=row["name"])))
            out.append(("GET", base + "/info/" + urllib.parse.quote(row["name"])))
        out.append(("GET", base + "/id"))
        for i in ids:
            out.append(("GET", f"{base}/info/{i}"))
            out.append(("GET", f"{base}/rel/{i}"))
        for i in ids[:5] + [7]:
            for t in LIST_TYPES + ["year", "bogus"]:
                out.append(("GET", f"{base}/data/{i}/{t}"))
            for t, key in [("client", "corporate"), ("client", "person"), ("cause", "1"), ("cause", "99"),
                           ("court", "3"), ("court", "0"), ("lawyer", "1")]:
                out.append(("GET", q(f"{base}/data/{i}/{t}", key=key)))
            for rel in ["cause", "client", "lawfirm", "lawyer", "court", "judge", "year", "level"]:
                for filt in [None, "year", "typeList", "instance", "courtList", "causeList"]:
                    params = {"baseType": kind, "id": i, "relType": rel, "relId": 1}
                    if filt:
                        params["filter"] = filt
                    out.append(("GET", q("/rest/search", **params)))
            out.append(("GET", q("/rest/search", baseType=kind, id=i, year="2014", typeList="1", page=2)))
            for params in [{}, {"page": 2}, {"page": 7, "count": 3}, {"year": "2014"}, {"year": "2016,2013"},
                           {"year": "2013,2013,1990", "page": 2, "count": 5}, {"filter": "year", "year": "2015"},
                           {"page": 9999}]:
                out.append(("GET", q("/rest/search", baseType=kind, id=i, **params)))
        for row in rows[:3]:
            out.append(("GET", q("/rest/search", baseType=kind, id=row["id"], relType="lawfirm",
                                 rel=row.get("office", row["name"]))))
            # Relations to the entities the profile ranks first, which its judgments do hold.
            stats = (get_json(service, f"{base}/rel/{row['id']}") or {}).get("response", {})
            for block, rel in [("lawfirmData", "lawfirm"), ("lawyerData", "lawyer"), ("courtData", "court"),
                               ("judgeData", "judge"), ("clientData", None)]:
                for top in stats.get(block, {}).get("list", [])[:2]:
                    relType = rel or ("corporate" if top.get("key") == "corporate" else "person")
                    for extra in [{}, {"page": 2, "count": 5}, {"year": "2014,2012"}, {"filter": "courtList"},
                                  {"filter": "year", "typeList": "1"}]:
                        out.append(("GET", q("/rest/search", baseType=kind, id=row["id"], relType=relType,
                                             relId=top["id"], **extra)))
            for rel in ["lawfirm", "court", "corporate"]:
                out.append(("GET", q("/rest/search", relType=rel, relId=row["id"], year="2013")))
            out.append(("GET", q("/" + kind, id=row["id"])))
            out.append(("GET", q("/" + kind, name=row["name"])))
        out.append(("GET", q("/" + kind, id="0")))
    for params in [{}, {"page": 3, "count": 100}, {"filter": "year"}, {"filter": "courtList"},
                   {"filter": "causeList"}, {"filter": "bad"}, {"year": "2015,2014", "causeList": "1,2,3"},
                   {"courtList": "1,2", "instance": "2"}, {"baseType": "bad"}, {"baseType": "lawyer"},
                   {"year": "2012", "page": 40, "count": 7}, {"year": "2016,2011"}, {"page": 2000, "count": 10}]:
        out.append(("GET", q("/rest/search", **params)))
    listed = get_json(service, q("/rest/search", count=100, page=2)) or {}
    for row in listed.get("response", {}).get("list", [])[:40]:
        out.append(("GET", q("/rest/search/report/" + row["identifier"], view="html")))
    out += [("GET", "/rest/search/report/nonsense"), ("GET", "/rest/blog/valid_categs"),
            ("GET", "/rest/blog/top_tags"), ("GET", "/rest/blog/post/x"), ("GET", "/rest/blog/post/1"),
            ("GET", "/rest/unknown"), ("GET", "/rest/lawyer/info/%FF"), ("POST", "/rest/search")]
    for cat in range(0, 12):
        for page in (1, 2):
            out.append(("GET", q("/rest/blog/posts", categoryId=cat, page=page, count=10)))
        out.append(("GET", q("/rest/blog/search", querySentence="法院", categoryId=cat)))
    out.append(("GET", q("/rest/blog/search", querySentence="")))
    posts = get_json(service, q("/rest/blog/posts", count=100)) or {}
    for post in posts.get("response", []):
        out.append(("GET", f"/rest/blog/post/{post['id']}"))
        out.append(("GET", q("/post", view="app", id=post["id"])))
        out.append(("GET", q("/post", id=post["id"])))
        out.append(("GET", "/blog/wp-content/uploads/" + urllib.parse.quote(post["abstractImage"])))
    out += [("GET", "/"), ("GET", "/post?id=1"), ("GET", "/reports?view=app"), ("GET", "/reports"),
            ("GET", "/reports/files/none.pdf"), ("GET", "/blog/wp-content/uploads/../data.sqlite")]
    _, _, page = service.ask("GET", "/reports?view=app")
    for name in re.findall(r"/reports/files/[A-Za-z0-9_.-]+", page.decode("utf-8", "replace")):
        out.append(("GET", name))
    out += [("GET", q("/member/signup/check", account=a)) for a in ["13912345678", "demo@example.com", "bad", ""]]
    out += [("GET", q("/member/token", account="demo@example.com", password="wrong")) for _ in range(6)]
    out += [("GET", "/member/me"), ("GET", "/member/mobile/terms/member"), ("GET", "/member/nothing"),
            ("POST", "/member/token"), ("DELETE", "/member/token?token=0")]
    return out


def answers(service):
    result = []
    for method, path in requests_for(service):
        body = b"{not json" if method == "POST" else None
        status, ctype, data = service.ask(method, path, body)
        # Pages link to the origin, whose port differs from run to run.
        data = data.replace(service.origin.encode(), b"ORIGIN")
        result.append((f"{method} {path}", status, ctype, hashlib.sha256(data).hexdigest(), data))
    return result


def stored(folder):
    db = sqlite3.connect(os.path.join(folder, "data.sqlite"))
    tables = {}
    names = [r[0] for r in db.execute("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")]
    for name in names:
        if name in RANDOM_TABLES:
            continue
        h = hashlib.sha256()
        rows = 0
        for row in db.execute(f"SELECT * FROM {name} ORDER BY 1, 2"):
            h.update(repr(row).encode())
            rows += 1
        tables[name] = (rows, h.hexdigest())
    db.close()
    files = {}
    for sub in ("uploads", "reports"):
        for root, _, items in os.walk(os.path.join(folder, sub)):
            for item in items:
                path = os.path.join(root, item)
                with open(path, "rb") as f:
                    files[os.path.relpath(path, folder)] = hashlib.sha256(f.read()).hexdigest()
    return tables, files


def run(binary, scale, seed):
    service = Service(binary, scale, seed)
    try:
        got = answers(service)
        service.stop()
        tables, files = stored(service.data)
    finally:
        if service.proc.poll() is None:
            service.stop()
        service.remove()
    return got, tables, files


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--scale", default="default")
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    a_answers, a_tables, a_files = run(args.old, args.scale, args.seed)
    b_answers, b_tables, b_files = run(args.new, args.scale, args.seed)
    problems = []
    if a_tables != b_tables:
        for name in sorted(set(a_tables) | set(b_tables)):
            if a_tables.get(name) != b_tables.get(name):
                problems.append(f"table {name}: {a_tables.get(name)} != {b_tables.get(name)}")
    if a_files != b_files:
        for name in sorted(set(a_files) | set(b_files)):
            if a_files.get(name) != b_files.get(name):
                problems.append(f"file {name} differs")
    if len(a_answers) != len(b_answers):
        problems.append(f"{len(a_answers)} requests against {len(b_answers)}")
    for x, y in zip(a_answers, b_answers):
        if x[:4] != y[:4]:
            at = next((i for i, (c, d) in enumerate(zip(x[4], y[4])) if c != d), min(len(x[4]), len(y[4])))
            problems.append(f"{x[0]}: {x[1]} {x[2]} ...{x[4][max(0, at - 40):at + 80]!r}\n"
                            f"    != {y[0]}: {y[1]} {y[2]} ...{y[4][max(0, at - 40):at + 80]!r}")
    print(f"{len(a_tables)} tables, {len(a_files)} files, {len(a_answers)} answers compared "
          f"(scale {args.scale}, seed {args.seed})")
    for p in problems[:20]:
        print(p)
    if problems:
        print(f"{len(problems)} differences")
        return 1
    print("identical")
    return 0


if __name__ == "__main__":
    sys.exit(main())
