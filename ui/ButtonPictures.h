#pragma once
#include <QIcon>

class ImageList;

// The pictures of the picture buttons, drawn by the program at any size, so they stay sharp
// at every scale: a plain, a hover (light blue) and a pressed (darker blue) picture each.
namespace ButtonPictures {

enum class Glyph { Last, Next, Pause, Play, Stop, Minimize, MainDialog, PlayRandom };
enum class Look { Plain, Hover, Pressed };

QIcon icon(Glyph glyph, Look look);

// The player window's image list: "last", "lastblue", "lastdown", ... "maindialogdown" (21).
ImageList playerImages();
// The main window's: "Play", "PlayGreen", "PlayGreenDown", "PlayR", "PlayRGreen", "PlayRGreenDown";
// the first three are the player's "play" pictures.
ImageList mainWindowPlayImages();

} // namespace ButtonPictures
