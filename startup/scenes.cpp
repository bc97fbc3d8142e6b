// Which scenes this build has: the real screens where their libraries are built, and the
// stand-ins for the title and credits screens where they are not.

#include "platform/scenes.h"
#include "startup/launch.h"
#include "startup/placeholders.h"

#if VELMORA_HAVE_PUZZLE
#include "puzzle/puzzle.h"
#endif
#if VELMORA_HAVE_TITLE
#include "title/title.h"
#endif
#if VELMORA_HAVE_CREDITS
#include "credits/credits.h"
#endif

namespace velmora {

void registerScenes() {
#if VELMORA_HAVE_PUZZLE
  puzzle::registerPuzzleScenes();
#endif
#if VELMORA_HAVE_TITLE
  title::registerTitleScene();
#else
  platform::scenes::registerScene("title", placeholders::newTitle);
#endif
#if VELMORA_HAVE_CREDITS
  credits::registerCreditsScene();
#else
  platform::scenes::registerScene("credits2", placeholders::newCredits);
#endif
}

}  // namespace velmora
