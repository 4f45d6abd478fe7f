#!/usr/bin/python3
"""Writes the content.xml of each OpenDocument package as the ODF schema can
judge it: markup in namespaces the standard does not define (the writing
application's own extensions, which a conforming document may carry) is
left out, and the document claims the schema's version.

    odf_schema_input.py OUT_DIR PACKAGE...   ->  OUT_DIR/0.xml, OUT_DIR/1.xml, ...
"""
import sys
import zipfile
import xml.etree.ElementTree as ET

STANDARD = {
    "urn:oasis:names:tc:opendocument:xmlns:" + name
    for name in ("office:1.0", "style:1.0", "text:1.0", "table:1.0", "drawing:1.0",
                 "xsl-fo-compatible:1.0", "meta:1.0", "datastyle:1.0", "presentation:1.0",
                 "svg-compatible:1.0", "chart:1.0", "dr3d:1.0", "form:1.0", "script:1.0",
                 "config:1.0", "animation:1.0", "smil-compatible:1.0", "database:1.0")
} | {
    "http://www.w3.org/1999/xlink", "http://purl.org/dc/elements/1.1/",
    "http://www.w3.org/1998/Math/MathML", "http://www.w3.org/2002/xforms",
    "http://www.w3.org/1999/xhtml", "http://www.w3.org/2003/g/data-view#",
    "http://www.w3.org/XML/1998/namespace",
}
OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"


def namespace(name):
    return name[1:].split("}")[0] if name.startswith("{") else ""


def keep_standard(element):
    for name in list(element.attrib):
        if namespace(name) not in STANDARD:
            del element.attrib[name]
    for child in list(element):
        if namespace(child.tag) not in STANDARD:
            element.remove(child)
        else:
            keep_standard(child)


def main():
    out_dir, packages = sys.argv[1], sys.argv[2:]
    for index, package in enumerate(packages):
        root = ET.fromstring(zipfile.ZipFile(package).read("content.xml"))
        keep_standard(root)
        root.set("{%s}version" % OFFICE, "1.3")
        ET.ElementTree(root).write("%s/%d.xml" % (out_dir, index), xml_declaration=True,
                                   encoding="UTF-8")


if __name__ == "__main__":
    main()
