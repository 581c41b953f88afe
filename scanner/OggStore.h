#pragma once
#include "scanner/OggListing.h"

class FileStore;

// Stores one described ogg file as a Files row with its lookup rows, through `store`.
// Fills the date and drive into `facts` and may change the other values (placeholders).
// Returns false, writing nothing, when the file is gone from the disk.
// A failed statement throws, as the scan's own store does.
bool SaveOggFileToDatabase(OggFileFacts& facts, FileStore& store);
