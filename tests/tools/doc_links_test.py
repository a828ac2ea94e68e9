#!/usr/bin/env python3
"""Every relative link and image of README.md and docs/*.md points at a file that exists
and, with a #fragment, at a heading of that file, named as the repository's Markdown view
names headings: lower case, punctuation dropped, spaces as hyphens, a repeated heading
numbered -1, -2, ... Links inside code are not links. The checker is first shown on
made-up pages, then run on the repository's own."""
import os
import re
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

FENCE = re.compile(r"^\s*(```|~~~)")
CODE_SPAN = re.compile(r"(`+).*?\1")
LINK = re.compile(r"!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")
EXTERNAL = re.compile(r"^[a-z][a-z0-9+.-]*:", re.IGNORECASE)


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def outside_fences(text):
    """The lines outside fenced code blocks."""
    inside_fence = False
    for line in text.splitlines():
        if FENCE.match(line):
            inside_fence = not inside_fence
        elif not inside_fence:
            yield line


def slug(heading):
    heading = heading.replace("`", "")
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def anchors(path):
    seen = {}
    for line in outside_fences(read(path)):
        match = HEADING.match(line)
        if match:
            base = slug(match.group(1))
            count = seen.get(base, 0)
            seen[base] = count + 1
            yield base if count == 0 else "%s-%d" % (base, count)


def broken_links(page):
    """The links of one page that lead nowhere: (target, why)."""
    broken = []
    for line in outside_fences(read(page)):
        for target in LINK.findall(CODE_SPAN.sub("", line)):
            if EXTERNAL.match(target):
                continue
            path, _, fragment = target.partition("#")
            destination = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            if not os.path.exists(destination):
                broken.append((target, "no such file"))
            elif fragment and (os.path.isdir(destination) or fragment not in set(anchors(destination))):
                broken.append((target, "no such heading"))
    return broken


def pages(root):
    found = [os.path.join(root, "README.md")]
    docs = os.path.join(root, "docs")
    for folder, _, files in os.walk(docs):
        found += [os.path.join(folder, name) for name in files if name.endswith(".md")]
    return sorted(p for p in found if os.path.exists(p))


class CheckerOnMadeUpPages(unittest.TestCase):
    PAGE = """# A page

## The framework's layers

## `tools/test` and more

## Twice
## Twice

```
[inside a fence](missing-in-fence.md)
```
"""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        os.makedirs(os.path.join(self.folder.name, "docs", "images"))
        with open(os.path.join(self.folder.name, "docs", "page.md"), "w") as file:
            file.write(self.PAGE)
        open(os.path.join(self.folder.name, "docs", "images", "a.png"), "wb").close()

    def tearDown(self):
        self.folder.cleanup()

    def check(self, link):
        readme = os.path.join(self.folder.name, "README.md")
        with open(readme, "w") as file:
            file.write("Read [this](%s).\n" % link)
        return broken_links(readme)

    def test_links(self):
        cases = [
            ("docs/page.md", None),
            ("docs/page.md#the-frameworks-layers", None),
            ("docs/page.md#toolstest-and-more", None),
            ("docs/page.md#twice-1", None),
            ("docs/images/a.png", None),
            ("https://example.invalid/nowhere", None),
            ("docs/missing.md", "no such file"),
            ("images/a.png", "no such file"),
            ("docs/page.md#the-framework-layers", "no such heading"),
            ("docs/page.md#twice-2", "no such heading"),
            ("docs/images#a", "no such heading"),
            ("#a-page", "no such heading"),
        ]
        for link, why in cases:
            with self.subTest(link=link):
                self.assertEqual(self.check(link), [] if why is None else [(link, why)])

    def test_an_image_is_checked_and_code_is_not(self):
        readme = os.path.join(self.folder.name, "README.md")
        with open(readme, "w") as file:
            file.write("![gone](docs/images/b.png) `[code](nowhere.md)`\n```\n[fenced](nowhere.md)\n```\n")
        self.assertEqual(broken_links(readme), [("docs/images/b.png", "no such file")])

    def test_a_page_fragment_of_its_own(self):
        page = os.path.join(self.folder.name, "docs", "page.md")
        with open(page, "a") as file:
            file.write("[up](#a-page) [gone](#no-such)\n")
        self.assertEqual(broken_links(page), [("#no-such", "no such heading")])


class RepositoryDocs(unittest.TestCase):
    def test_every_relative_link_resolves(self):
        found = pages(ROOT)
        self.assertIn(os.path.join(ROOT, "docs", "architecture.md"), found)
        for page in found:
            with self.subTest(page=os.path.relpath(page, ROOT)):
                self.assertEqual(broken_links(page), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
