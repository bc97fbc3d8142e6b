// Every scene of the game, registered with the scene manager by its name.

#include "platform/scenes.h"

#include "credits/credits.h"
#include "puzzle/puzzle.h"
#include "startup/launch.h"
#include "title/title.h"

namespace velmora {

void registerScenes() {
  puzzle::registerPuzzleScenes();
  title::registerTitleScene();
  credits::registerCreditsScene();
}

}  // namespace velmora
