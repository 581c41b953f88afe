#pragma once

// Describes the ogg files queued during a scan (G().OggFiles) with the ogg
// information tool, ten at a time, and stores each one. Empties the queue.
void RunOggPass();
