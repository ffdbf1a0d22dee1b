"""The documents of the demonstration, written without the suite's own code: a logo picture
(Pillow), an office document in OpenDocument format (a zip of XML, as LibreOffice reads it) and a
one-page PDF of text.

    make_documents.py FOLDER    writes logo.png, offer.odt and price-list.pdf there
"""
import os
import sys
import zipfile

from PIL import Image, ImageDraw


def logo(path):
    # A bold mark that survives the fax's black and white: a ring, a bar and the initial.
    im = Image.new("RGB", (480, 240), "white")
    d = ImageDraw.Draw(im)
    d.ellipse((20, 20, 220, 220), outline=(20, 60, 140), width=28)
    d.rectangle((250, 70, 460, 110), fill=(20, 60, 140))
    d.rectangle((250, 140, 400, 170), fill=(200, 40, 40))
    d.polygon([(90, 170), (120, 70), (150, 170)], fill=(20, 60, 140))
    im.save(path)


CONTENT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2">
 <office:automatic-styles>
  <style:style style:name="Big" style:family="paragraph">
   <style:text-properties fo:font-size="26pt" fo:font-weight="bold"/>
  </style:style>
  <style:style style:name="Body" style:family="paragraph">
   <style:text-properties fo:font-size="14pt"/>
  </style:style>
 </office:automatic-styles>
 <office:body><office:text>
  <text:p text:style-name="Big">Our offer</text:p>
  <text:p text:style-name="Body">Dear customer,</text:p>
  <text:p text:style-name="Body">thank you for your enquiry. We are glad to offer the following:</text:p>
  <text:p text:style-name="Body">120 fax rolls, A4, 50 m each, at 3.20 a roll.</text:p>
  <text:p text:style-name="Body">12 toner cartridges at 41.00 each.</text:p>
  <text:p text:style-name="Body">Delivery within five working days of your order.</text:p>
  <text:p text:style-name="Body">Kind regards, Vendrix Demo</text:p>
 </office:text></office:body>
</office:document-content>
"""

MANIFEST = """<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
 <manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>
 <manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
</manifest:manifest>
"""


def odt(path):
    with zipfile.ZipFile(path, "w") as z:
        # The media type comes first and uncompressed, as the format requires.
        z.writestr("mimetype", "application/vnd.oasis.opendocument.text", compress_type=zipfile.ZIP_STORED)
        z.writestr("content.xml", CONTENT, compress_type=zipfile.ZIP_DEFLATED)
        z.writestr("META-INF/manifest.xml", MANIFEST, compress_type=zipfile.ZIP_DEFLATED)


def pdf(path):
    lines = ["Price list", "", "Fax rolls, A4, 50 m ........ 3.20", "Toner cartridge ............ 41.00",
             "Drum unit .................. 89.00", "", "Prices per piece, valid this month."]
    text = "BT /F1 28 Tf 72 720 Td (%s) Tj /F1 16 Tf" % lines[0]
    for line in lines[1:]:
        text += " 0 -30 Td (%s) Tj" % line
    text += " ET 72 300 468 12 re f"
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out = b"%PDF-1.4\n"
    offsets = []
    for n, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (n, body.encode())
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for o in offsets:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    logo(os.path.join(folder, "logo.png"))
    odt(os.path.join(folder, "offer.odt"))
    pdf(os.path.join(folder, "price-list.pdf"))


if __name__ == "__main__":
    main()
