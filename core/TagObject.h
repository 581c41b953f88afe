#pragma once
#include <memory>

namespace brantag {
class ID3v2;
}

// Creates the one tag object of the tag library (the registered one or the one beside
// the program). Raises AppError when the library is missing or broken.
std::shared_ptr<brantag::ID3v2> createTagObject();
// A tag object of its own for a reader that must not disturb the program's one
// (G().ID3v2Object, which the windows read): none when the program has none.
std::shared_ptr<brantag::ID3v2> ownTagObject();
