"""The page's figures as Markdown text: numbers, medians with their spread, tables."""
import math


def fmt_num(x, digits=1):
    if x is None or math.isnan(x):
        return "-"
    if abs(x) >= 1000:
        return f"{x:,.0f}"
    if abs(x) >= 100:
        return f"{x:.0f}"
    return f"{x:.{digits}f}"


def fmt_cv(s):
    return "" if s is None or math.isnan(s.cv) else f" ±{s.cv * 100:.1f} %"


def cell(s, digits=1):
    """A median with its spread."""
    return "-" if s is None or not s.known else fmt_num(s.median, digits) + fmt_cv(s)


def cell_ratio(r):
    return "-" if r is None else f"{r.median:.2f}{fmt_cv(r)}"


def split_of(case, most=None):
    """The function groups of one bench_instructions case, largest first."""
    groups = sorted(case.get("groups", {}).items(), key=lambda item: -item[1])
    return ", ".join(f"{g} {fmt_num(v, 0)}" for g, v in groups[:most])


def paragraphs(lines, *texts):
    """Headings and paragraphs, each followed by the blank line that ends it."""
    for text in texts:
        lines += [text, ""]


def table(lines, header, rows, align=None):
    lines.append("| " + " | ".join(header) + " |")
    lines.append("|" + "|".join(align or (["---"] + ["---:"] * (len(header) - 1))) + "|")
    for row in rows:
        lines.append("| " + " | ".join(row) + " |")
    lines.append("")
