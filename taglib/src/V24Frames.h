// The frames of an ID3v2.4 tag brought into the ID3v2.3 frame set.
#pragma once

#include "Frames.h"

namespace brantag::core {

// Replaces, in place, the v2.4 frames that ID3v2.3 names differently:
// TDRC becomes TYER (+ TDAT, TIME as far as the date goes), TDOR becomes
// TORY, TIPL and TMCL become one IPLS. A v2.3 frame already present wins.
// Frames whose bytes lose their meaning in a rewritten tag (SEEK, ASPI,
// SIGN) or that v2.3 lays out differently under the same id (LINK) are
// dropped; every other frame stays, since v2.3 readers skip ids they do
// not know.
void ConvertV24FramesToV23(clsFrames& frames);

}  // namespace brantag::core
