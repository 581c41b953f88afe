#pragma once
#include <memory>

namespace brantag {
class ID3v2;
}

// A tag object of the tag library (the registered one or the one beside the program), for
// one reader alone: the details window, a scan's reader, a drop. Objects made while another
// lives share its loaded library. Raises AppError when the library is missing or broken.
std::shared_ptr<brantag::ID3v2> createTagObject();
