# Prints every ID3 frame of a file as mutagen reads it (its own v2.4 view of any
# version), one line per frame: mutagen's frame key, a tab, the value. Pictures
# show their fields and a digest of their data; genres as mutagen resolves them.
#   python3 mutagen_view.py FILE OUTPUT
import hashlib
import sys

from mutagen.id3 import ID3

tag = ID3(sys.argv[1])
with open(sys.argv[2], "w", encoding="utf-8") as out:
    for key in sorted(tag.keys()):
        frame = tag[key]
        if frame.FrameID == "APIC":
            line = "%s %d %s %d %s" % (frame.mime, frame.type, frame.desc, len(frame.data),
                                       hashlib.sha1(frame.data).hexdigest())
        elif frame.FrameID == "TCON":
            line = "|".join(frame.genres)
        else:
            line = frame.pprint().replace("\n", "\\n")
        out.write(key + "\t" + line + "\n")
