#pragma once
#include <memory>

namespace brantag {
class ID3v2;
}

// Creates the one tag object of the tag library (the registered one or the one beside
// the program). Raises AppError when the library is missing or broken.
std::shared_ptr<brantag::ID3v2> createTagObject();
