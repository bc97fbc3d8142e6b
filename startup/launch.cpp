#include "startup/launch.h"

#include "platform/runtime.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "services/ahead.h"
#include "services/links.h"
#include "services/scenenames.h"
#include "services/settings.h"
#include "startup/backkey.h"
#include "startup/rating.h"
#include "startup/splash.h"
#include "text/language.h"
#include "text/translations.h"

namespace velmora {

void handOver() {
  splash::holdView();
  // Before the splash goes: an alert it raises stays up while the title fades in beneath it.
  rating::ratingStep();
  splash::dismiss();
  platform::scenes::gotoScene(scenenames::title);
}

void launch() {
  platform::system::setStatusBarHidden(true);
  // The shipped app prints nothing: not before the facilities start, nor after.
  platform::system::setDiagnosticOutput(false);
  text::translations();
  text::chooseLanguage();
  splash::build();
  // The scene manager, the store and the particle facility are ready once the platform is.
  setUpStoreTarget();
  platform::system::setDiagnosticOutput(false);
  // The first draws after a clock seed change little from one second to the next, so two are
  // thrown away; every puzzle build does the same.
  platform::random::seed(platform::random::clockSeconds());
  platform::random::real();
  platform::random::real();
  settings::storeDefaults();
  setUpBackKey();
  // The title's pictures decode during the splash, once its first frame is up.
  platform::timer::performWithDelay(titleDecodeMs, [] { ahead::start(scenenames::title); });
  platform::timer::performWithDelay(handOverMs, handOver);
}

}  // namespace velmora
