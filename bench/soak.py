#!/usr/bin/env python3
"""Scripts and figures of the soak (bench/soak.sh).

  soak.py plan WORK ...     writes the devices' scripts and plan.tsv: what each order request adds
  soak.py report WORK       reads the record files and events.tsv, prints the figures and writes
                            expected.tsv (the quantities the devices were told were stored)

Record lines (velmora-devsim --record, soak_office --record):
  <sent ms since the epoch> <device> <step> <latency us> OK|NO|TIMEOUT|UNKNOWN|ERROR|STOPPED
STOPPED: the run ended while the request awaited its reply; UNKNOWN: the connection broke
while it did. Neither, nor TIMEOUT, says whether the request was stored.
"""
import argparse
import collections
import glob
import os
import sys

GOODS_NAME = "상품"


def plan(args):
    work = args.work
    goods = [int(g) for g in args.goods.split(",")]
    pda_partners = [int(p) for p in args.pda_partners.split(",")]
    apps = [tuple(a.split(":")) for a in args.app.split(",")]
    rows = []  # source, step, member, sale_type, goods, quantity

    lines = [f"OUTPS0001|0^{args.staff_password}"]
    for k, partner in enumerate(pda_partners):
        sale_type = 1 if k % 4 == 2 else 0  # some partners send returns
        body = []
        for j in range(4):
            g = goods[(k * 3 + j) % len(goods)]
            q = 1 + (k + j) % 5
            body.append(f"{g}|{GOODS_NAME}{j}|x|개|x|{q}|0|0|x|0|{j + 1}")
            rows.append(("pda", len(lines), partner, sale_type, g, q))
        lines.append(f"OUTPS0005|{args.staff_srl}|{partner}|{sale_type}|{args.staff_name}^" + "^".join(body))
        lines.append(f"!sleep {args.pause}")
    with open(os.path.join(work, "pda.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")

    for n, (member, tel) in enumerate(apps):
        lines = [f"SMPOL0001^{tel}|{args.app_password}"]
        for k in range(3):
            body = []
            for j in range(3):
                g = goods[(n * 5 + k * 2 + j) % len(goods)]
                q = 1 + (n + k + j) % 4
                body.append(f"{g}|0|0|{q}")
                rows.append((f"app{n}", len(lines), int(member), 0, g, q))
            lines.append(f"SMPOL0003|{tel}^" + "^".join(body))
            lines.append(f"!sleep {args.pause * 3}")
        with open(os.path.join(work, f"app{n}.txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")

    with open(os.path.join(work, "plan.tsv"), "w") as f:
        for r in rows:
            f.write("\t".join(map(str, r)) + "\n")


def read_records(path):
    out = []
    with open(path) as f:
        for line in f:
            p = line.split()
            if len(p) == 5:
                out.append((int(p[0]), int(p[1]), int(p[2]), int(p[3]), p[4]))
    return out


def percentile(sorted_values, p):
    if not sorted_values:
        return 0
    rank = max(1, -(-len(sorted_values) * p // 100))
    return sorted_values[int(rank) - 1]


def report(args):
    work = args.work
    sources = {}
    for path in sorted(glob.glob(os.path.join(work, "*.rec"))):
        sources[os.path.basename(path)[:-4]] = read_records(path)
    events = []
    with open(os.path.join(work, "events.tsv")) as f:
        for line in f:
            name, start, end, *limit = line.split()
            events.append([name, int(start), int(end), int(limit[0]) if limit else None])
    t0, t1 = args.start, args.end
    seconds = max(1e-3, (t1 - t0) / 1000)
    ok = True

    # A device source: served by the hub. The office PC has its own connection.
    hub_sources = [s for s in sources if s != "office"]
    hub_records = sorted(r for s in hub_sources for r in sources[s])

    print("== 장애와 복구 (hub)")
    windows = []
    for name, start, end, limit in events:
        served = next((r[0] + r[3] // 1000 for r in hub_records if r[0] >= end and r[4] == "OK"), None)
        office_back = next(
            (r[0] + r[3] // 1000 for r in sources.get("office", []) if r[0] >= end and r[4] == "OK"), None)
        if served is None:
            ok = False
            print(f"  {name}: 시작 +{(start - t0) / 1000:.1f}s, DB 작업 {end - start} ms, "
                  "허브가 다시 응답하지 않음 (FAIL)")
            windows.append((start, t1))
        else:
            late = limit is not None and served - start > limit
            ok = ok and not late
            print(f"  {name}: 시작 +{(start - t0) / 1000:.1f}s, DB 작업 {end - start} ms, "
                  f"허브가 다시 OK 응답까지 {served - start} ms"
                  + (f", 사무실 PC {office_back - start} ms" if office_back else ", 사무실 PC 복구 없음")
                  + (f" (FAIL: {limit} ms 넘음)" if late else ""))
            windows.append((start, served))

    def during(r):
        a, b = r[0], r[0] + max(r[3] // 1000, 0)
        return any(a <= we and b >= ws for ws, we in windows)

    print("== 요청 (출처별)")
    print(f"  {'출처':<8} {'요청':>7} {'요청/초':>8} {'p50 ms':>8} {'p99 ms':>8} {'최대 ms':>8}"
          f"   NO(장애 중/밖)  시간초과(중/밖)  결과 모름  연결오류")
    groups = collections.OrderedDict()
    for s in sources:
        key = "app" if s.startswith("app") else s
        groups.setdefault(key, []).extend(sources[s])
    total_answered = 0
    for key, recs in groups.items():
        answered = [r for r in recs if r[4] in ("OK", "NO")]
        total_answered += len(answered) if key != "office" else 0
        lat = sorted(r[3] for r in answered)
        no_in = sum(1 for r in recs if r[4] == "NO" and during(r))
        no_out = sum(1 for r in recs if r[4] == "NO" and not during(r))
        to_in = sum(1 for r in recs if r[4] == "TIMEOUT" and during(r))
        to_out = sum(1 for r in recs if r[4] == "TIMEOUT" and not during(r))
        unknown = sum(1 for r in recs if r[4] == "UNKNOWN")
        err = sum(1 for r in recs if r[4] == "ERROR")
        if key == "office":
            # The office's NO is data refusing an action (order taken meanwhile); ERROR a failed one.
            err_in = sum(1 for r in recs if r[4] == "ERROR" and during(r))
            err = f"{err_in}/{err - err_in}"
        print(f"  {key:<8} {len(answered):>7} {len(answered) / seconds:>8.1f} "
              f"{percentile(lat, 50) / 1000:>8.2f} {percentile(lat, 99) / 1000:>8.2f} "
              f"{(lat[-1] if lat else 0) / 1000:>8.2f}   {no_in:>6}/{no_out:<6}   {to_in:>6}/{to_out:<6}   {unknown:>8}   {err}")
    print(f"  허브 전체 {total_answered} 응답, {total_answered / seconds:.1f} 요청/초 ({seconds:.0f} 초)")

    # What the devices were told was stored: OK replies add their lines; a request without a
    # reply (timeout, broken connection) may or may not have been stored.
    plan_rows = collections.defaultdict(list)
    with open(os.path.join(work, "plan.tsv")) as f:
        for line in f:
            src, step, member, sale_type, goods, qty = line.split("\t")
            plan_rows[(src, int(step))].append((int(member), int(sale_type), int(goods), int(qty)))
    expected = collections.defaultdict(lambda: [0, 0])
    for s, recs in sources.items():
        if s not in ("pda",) and not s.startswith("app"):
            continue
        for r in recs:
            for member, sale_type, goods, qty in plan_rows.get((s, r[2]), []):
                if r[4] == "OK":
                    expected[(member, sale_type, goods)][0] += qty
                elif r[4] in ("TIMEOUT", "UNKNOWN", "STOPPED"):
                    expected[(member, sale_type, goods)][1] += qty
    for (src, _), rs in plan_rows.items():
        for member, sale_type, goods, _ in rs:
            expected[(member, sale_type, goods)]  # every planned key is checked, even with no OK
    with open(os.path.join(work, "expected.tsv"), "w") as f:
        for (member, sale_type, goods), (q_ok, q_unknown) in sorted(expected.items()):
            f.write(f"{member}\t{sale_type}\t{goods}\t{q_ok}\t{q_unknown}\n")
    return 0 if ok else 1


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="cmd", required=True)
    p = sub.add_parser("plan")
    p.add_argument("work")
    p.add_argument("--goods", required=True)
    p.add_argument("--pda-partners", required=True)
    p.add_argument("--app", required=True, help="member:tel,...")
    p.add_argument("--app-password", required=True)
    p.add_argument("--staff-password", required=True)
    p.add_argument("--staff-srl", required=True)
    p.add_argument("--staff-name", required=True)
    p.add_argument("--pause", type=int, default=100)
    r = sub.add_parser("report")
    r.add_argument("work")
    r.add_argument("--start", type=int, required=True)
    r.add_argument("--end", type=int, required=True)
    a = ap.parse_args()
    sys.exit(plan(a) or 0 if a.cmd == "plan" else report(a))


if __name__ == "__main__":
    main()
