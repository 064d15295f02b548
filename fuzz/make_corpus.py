#!/usr/bin/env python3
"""Writes the seed corpus of the load fuzzer into corpus/: real documents in
both encodings, truncated and mutated ones, and malformed cases. Run it again
only to change the seeds; the files it writes are kept in the repository."""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus")

STYLE = ('<SubtitleAttributes>\r\n'
         '<Font Name="Arial" Italic="false" Bold="true" Charset="true" Height="24"/>\r\n'
         '<Face Enable="true" Color="#FF8000" Alpha="255"/>\r\n'
         '<Border Enable="TRUE" Color="0" Alpha="255" Size="3"/>\r\n'
         '<Shadow Enable="true" Color="0" Alpha="128" BlurRadius="3" OffsetX="1.5" OffsetY="-2"'
         ' Direction="0" Fill="false"/>\r\n'
         '<Paragraph Alignment="2" AspectX="16" AspectY="9"/></SubtitleAttributes>')


def document(subtitles, declaration='<?xml version="1.0" encoding="UTF-16"?>'):
    return declaration + '<Title>\r\n' + STYLE + '\r\n<SubtitleList>' + subtitles + '</SubtitleList></Title>'


def subtitle(i, text):
    return ('\r\n<Subtitle Id="%d" StartTime="%d" EndTime="%d" PositionX="0.5" PositionY="0.9" String="%s"/>'
            % (i, i * 2000, i * 2000 + 1500, text))


def utf16(text):
    return b'\xff\xfe' + text.encode('utf-16-le', 'surrogatepass')


def main():
    random.seed(7)
    os.makedirs(OUT, exist_ok=True)
    real = document(''.join(subtitle(i, t) for i, t in enumerate(
        ['Hello', 'Two&#10;lines', 'caf\u00e9 \u4e2d\u6587 \U0001f600', '', 'a &amp; b &lt; c'])))
    seeds = {
        'real-utf16.xml': utf16(real),
        'real-utf8.xml': document(subtitle(1, 'caf\u00e9'), '<?xml version="1.0" encoding="UTF-8"?>').encode(),
        'latin1.xml': document(subtitle(1, 'caf\xe9'), '<?xml version="1.0" encoding="ISO-8859-1"?>').encode('latin-1'),
        'no-declaration.xml': document(subtitle(1, 'x'), '').encode(),
        'not-xml.txt': b'1\n00:00:01,000 --> 00:00:02,000\nHello\n',
        'empty.xml': b'',
        'bom-lies-utf16.xml': b'\xff\xfe' + document(subtitle(1, 'x')).encode(),
        'bom-lies-utf8.xml': b'\xef\xbb\xbf' + real.encode('utf-16-le'),
        'big-endian.xml': b'\xfe\xff' + real.encode('utf-16-be'),
        'cut-in-pair.xml': utf16(real)[:utf16(real).index('\U0001f600'.encode('utf-16-le')) + 2],
        'two-roots.xml': (document(subtitle(1, 'x')) + '<Title/>').encode(),
        'deep.xml': document(subtitle(1, 'x') + '<a>' * 2000 + '</a>' * 2000).encode(),
        'entity-bomb.xml': ('<!DOCTYPE Title [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;">'
                            '<!ENTITY c "&b;&b;&b;&b;&b;&b;">]>' + document(subtitle(1, '&c;'), '')).encode(),
        'external-entity.xml': ('<!DOCTYPE Title [<!ENTITY x SYSTEM "file:///etc/passwd">]>'
                                + document(subtitle(1, 'y') + '&x;', '')).encode(),
        'out-of-range.xml': document('<Subtitle Id="1e99" StartTime="-99999999999999999999999" '
                                     'EndTime="#FFFFFFFFFFFF" PositionX="1e999" PositionY="nan" String="n"/>').encode(),
        'nul-and-surrogate.xml': document(subtitle(1, 'a&#0;b') + subtitle(2, 'x&#xD800;y')).encode(),
        'raw-lone-surrogate.xml': utf16(document(subtitle(1, 'p\udc00q'))),
        'missing-parts.xml': b'<Title><SubtitleAttributes><Face Enable="true"/></SubtitleAttributes>'
                             b'<SubtitleList><Subtitle/></SubtitleList></Title>',
        'empty-list.xml': b'<Title><SubtitleAttributes/><SubtitleList/></Title>',
    }
    for size in (1, 40, 200, 700):
        seeds['truncated-%d.xml' % size] = utf16(real)[:size]
    base = utf16(real)
    for n in range(8):
        mutated = bytearray(base)
        for _ in range(1 + n * 3):
            mutated[random.randrange(len(mutated))] ^= 1 << random.randrange(8)
        seeds['mutated-%d.xml' % n] = bytes(mutated)
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(data)
    print('%d seeds in %s' % (len(seeds), OUT))


if __name__ == '__main__':
    main()
